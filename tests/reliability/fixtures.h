// Shared pieces of the reliability checks: pack files built byte by byte,
// screenshots read back, folder snapshots, the figures the checks report,
// and a pool that runs many editor runs at once.
#pragma once

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/png_reader.h"

namespace brixo::test {

inline constexpr int kFrameSide = 99;
inline constexpr int kPreviewX = 538;
inline constexpr int kPreviewY = 77;

// A frame as palette indices, row by row; 0 is an unused cell.
using FramePixels = std::vector<std::uint8_t>;  // 99 x 99

struct PackFrame {
  int slot = 1;
  FramePixels pixels;
};

// A frame whose every cell holds a colour from 1 to 253 made from `seed`, so
// that its record is the largest a pack can hold (10022 bytes).
FramePixels FullFrame(unsigned seed);
// A frame whose every cell is used, in horizontal stripes of colours from
// `base`: as large a record as FullFrame, but its screenshots stay small.
FramePixels StripedFrame(int base);
// A frame with the single cell (column, row) of `colour`.
FramePixels OneCell(int column, int row, int colour);

// A palette whose entry i holds levels (i % 64, (i / 4 + seed) % 64, (3 * i) % 64).
std::vector<std::uint8_t> TestPalette(int seed);
// The palette as the display shows it: entries 254 and 255 in the panel colours.
std::vector<std::uint8_t> WithPanelColours(std::vector<std::uint8_t> palette);

// The bytes of a pack file as this editor writes it.
std::string PackBytes(const std::string& title, const std::vector<PackFrame>& frames,
                      const std::vector<std::uint8_t>& palette);

// A raw frame file (64 bytes) of one pixel of `colour`.
std::string OnePixelFme(int colour);

// Reads a whole file ("" when missing) and writes one.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// A screenshot the editor wrote; a test failure when it is missing.
IndexedImage Shot(const std::string& path);
// The 99 x 99 pixels of the preview square in a 640 x 480 shot.
FramePixels PreviewOf(const IndexedImage& shot);
// The DAC of a shot as 768 levels of 0..63.
std::vector<std::uint8_t> DacOf(const IndexedImage& shot);

// Whether the shot shows `text` in character cells at (x, y), foreground on
// background. The cells are compared with the same text drawn by the
// platform's own DrawText, so the check holds whatever the glyphs look like.
bool ShowsText(const IndexedImage& shot, const std::string& text, int x, int y, int foreground,
               int background);
// Whether the message box over the preview shows these two lines (each cut
// or padded to 12 characters).
bool ShowsMessage(const IndexedImage& shot, const std::string& line1, const std::string& line2);
// Whether the question box over the preview asks `question`.
bool ShowsQuestion(const IndexedImage& shot, const std::string& question);

// A folder's content: every entry below it (path relative to it) with its
// type, size, content, modification and access times.
struct EntryState {
  mode_t type = 0;
  std::string content;  // regular files only
  std::int64_t mtime_ns = 0;
  std::int64_t atime_ns = 0;
  bool operator==(const EntryState&) const = default;
};
using Snapshot = std::map<std::string, EntryState>;
// Reads the snapshot without changing any access time (O_NOATIME where the
// file system allows it, and the times restored otherwise).
Snapshot TakeSnapshot(const std::string& root);
// The entries that differ between two snapshots, one per line ("" when none).
std::string SnapshotChanges(const Snapshot& before, const Snapshot& after);

// Sets a file's access time far in the past, so that a later read of it
// shows as a newer access time on any file system that records reads.
void AgeAccessTime(const std::string& path);
// Whether reading a file here updates its access time (a probe in `dir`).
bool ReadsShowInAccessTimes(const std::string& dir);

// A figure for tools/reliability_report.sh: one "FIGURE name=value" line.
void Figure(const std::string& name, long long value);

// Runs job(0) .. job(n - 1) on one thread per processor.
void ParallelFor(int n, const std::function<void(int)>& job);

// A fresh folder (not made current) removed with everything in it at the end.
class Folder {
 public:
  Folder();
  ~Folder();
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& dir);

}  // namespace brixo::test
