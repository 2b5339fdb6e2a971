/*
 * Builds input files for the editor's tests and checks what a run left behind. Byte builders turn
 * pixel frames and a palette into pack or frame files, and the screenshot readers bring pixels and
 * palette back into the same forms, so a test can compare both ends directly. Folder snapshots
 * taken before and after a run are compared entry by entry to tell creation, removal, change,
 * rewriting and reading apart. Reads can be told only where access times are recorded, which a
 * probe finds out by experiment.
 */
#include "reliability/fixtures.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "platform/display.h"

namespace brixo::test {
namespace {

constexpr int kTitleBytes = 17;
// Both are palette indices at the top of the range; FullFrame stops at 253 so that its pixels
// never take the panel's colours.
constexpr int kPanelGrey = 254;
constexpr int kPanelCyan = 255;

void Put16(std::string& out, int value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// The low byte goes out first on any host, and the unsigned copy makes negative values come out in
// two's complement: -6 becomes FA FF FF FF.
void Put32(std::string& out, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// (w + 1) * (h + 1) / 2 + 3 with a half rounded to the even neighbour.
std::int32_t BlockLastWord(int w, int h) {
  // Working with twice the value shows a half as an odd number. For 2 x 2, 9 + 6 = 15 halves to 7,
  // which is odd, so 7.5 becomes 8; for 2 x 4, 15 + 6 = 21 halves to 10, which is even and stays.
  const std::int64_t twice = static_cast<std::int64_t>(w + 1) * (h + 1) + 6;
  std::int64_t n = twice / 2;
  if (twice % 2 != 0 && n % 2 != 0) ++n;
  return static_cast<std::int32_t>(n);
}

std::int64_t Nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The whole content of a file, read without leaving a trace in its access time.
std::string ReadQuietly(const std::string& path, const struct stat& st) {
  // The system can refuse O_NOATIME, for example on a file owned by another user, so a plain open
  // follows and its effect on the access time is undone after reading. A file that opens neither
  // way yields an empty string.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOATIME | O_CLOEXEC);
  const bool noatime = fd >= 0;
  if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::string content;
  if (fd < 0) return content;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!noatime) {
    // Only the access time is put back; UTIME_OMIT keeps the modification time, which
    // SnapshotChanges relies on.
    const timespec times[2] = {st.st_atim, {0, UTIME_OMIT}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
  return content;
}

void SnapshotInto(const std::string& root, const std::string& relative, Snapshot& out) {
  const std::string dir = relative.empty() ? root : root + "/" + relative;
  for (const std::string& name : Names(dir)) {
    const std::string rel = relative.empty() ? name : relative + "/" + name;
    const std::string path = root + "/" + rel;
    struct stat st {};
    // lstat describes a link itself, so links are not followed and cannot lead the recursion in a
    // circle. It has to run before ReadQuietly, which restores the access time found here. An
    // entry that has vanished since the listing is skipped.
    if (::lstat(path.c_str(), &st) != 0) continue;
    EntryState e;
    e.type = st.st_mode & S_IFMT;
    e.mtime_ns = Nanoseconds(st.st_mtim);
    if (S_ISREG(st.st_mode)) {
      e.content = ReadQuietly(path, st);
      // Other types keep 0, because listing a folder may update its own access time and would then
      // look like a read.
      e.atime_ns = Nanoseconds(st.st_atim);
    }
    out[rel] = e;
    if (S_ISDIR(st.st_mode)) SnapshotInto(root, rel, out);
  }
}

}  // namespace

FramePixels FullFrame(unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> colour(1, 253);
  FramePixels pixels(kFrameSide * kFrameSide);
  for (auto& p : pixels) p = static_cast<std::uint8_t>(colour(gen));
  return pixels;
}

FramePixels StripedFrame(int base) {
  FramePixels pixels(kFrameSide * kFrameSide);
  for (int row = 0; row < kFrameSide; ++row) {
    for (int column = 0; column < kFrameSide; ++column) {
      // Stripes are 11 rows high and cycle through four colours: rows 0 to 10 hold base, row 11
      // starts base + 1, and row 44 is back at base. A base from 1 to 252 keeps every cell nonzero
      // and within a byte.
      pixels[static_cast<std::size_t>(row * kFrameSide + column)] =
          static_cast<std::uint8_t>(base + (row / 11) % 4);
    }
  }
  return pixels;
}

FramePixels OneCell(int column, int row, int colour) {
  FramePixels pixels(kFrameSide * kFrameSide, 0);
  pixels[static_cast<std::size_t>(row * kFrameSide + column)] = static_cast<std::uint8_t>(colour);
  return pixels;
}

std::vector<std::uint8_t> TestPalette(int seed) {
  std::vector<std::uint8_t> palette(768);
  for (int i = 0; i < 256; ++i) {
    // With seed 0, entry 70 becomes (6, 17, 18). Seeds must not be negative, or the remainder
    // could leave 0..63.
    palette[static_cast<std::size_t>(3 * i)] = static_cast<std::uint8_t>(i % 64);
    palette[static_cast<std::size_t>(3 * i + 1)] = static_cast<std::uint8_t>((i / 4 + seed) % 64);
    palette[static_cast<std::size_t>(3 * i + 2)] = static_cast<std::uint8_t>((3 * i) % 64);
  }
  return palette;
}

std::vector<std::uint8_t> WithPanelColours(std::vector<std::uint8_t> palette) {
  const std::uint8_t panel[6] = {31, 31, 32, 0, 63, 63};
  // Offset 762 is 3 * 254, so the six levels fill the last two entries of a 768-byte palette.
  std::copy(std::begin(panel), std::end(panel), palette.begin() + 762);
  return palette;
}

std::string PackBytes(const std::string& title, const std::vector<PackFrame>& frames,
                      const std::vector<std::uint8_t>& palette) {
  std::string out = title.substr(0, kTitleBytes);
  out.resize(kTitleBytes, ' ');
  Put16(out, static_cast<int>(frames.size()));
  for (const PackFrame& f : frames) {
    // Finds the smallest box around the nonzero cells, since only that box is stored. Each frame
    // needs at least one such cell; the starting values describe an inside-out box.
    int top = kFrameSide, bottom = -1, left = kFrameSide, right = -1;
    for (int row = 0; row < kFrameSide; ++row) {
      for (int column = 0; column < kFrameSide; ++column) {
        if (f.pixels[static_cast<std::size_t>(row * kFrameSide + column)] == 0) continue;
        top = std::min(top, row);
        bottom = std::max(bottom, row);
        left = std::min(left, column);
        right = std::max(right, column);
      }
    }
    const int w = right - left + 1, h = bottom - top + 1;
    const std::int32_t n = BlockLastWord(w, h);
    for (int v : {f.slot, top, bottom, left, right}) Put16(out, v);
    Put32(out, n);
    std::string block;
    Put16(block, w - 1);
    Put16(block, h - 1);
    for (int row = top; row <= bottom; ++row) {
      for (int column = left; column <= right; ++column) {
        block += static_cast<char>(f.pixels[static_cast<std::size_t>(row * kFrameSide + column)]);
      }
    }
    // The block is n + 1 words long, so n is the index of its last word. This only ever pads: one
    // pixel gives n = 5 and 12 bytes, of which 4 are sizes and 1 is the pixel. A full 99 x 99
    // frame gives n = 5003 and 10008 bytes, plus 14 before the block.
    block.resize(2 * static_cast<std::size_t>(n) + 2, '\0');
    out += block;
  }
  out.append(palette.begin(), palette.end());
  return out;
}

std::string OnePixelFme(int colour) {
  std::string file = "\xFA\xFF\xFF\xFF\xEE\xFF\xFF\xFF";  // -6, -18
  // The explicit length is needed because a plain literal would end at its first zero byte.
  file += std::string("\0\0\0\0\x20\0\0\0", 8);           // 0, 32
  file += std::string(16, ' ');
  file += std::string("\x01\0\0\0\x01\0\0\0", 8);  // one column of one pixel
  file += std::string(8, '\0');                    // raw, no coded size
  file += std::string(8, ' ');
  file += static_cast<char>(colour);
  file += std::string(7, '\0');
  return file;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream o(path, std::ios::binary);
  o.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

IndexedImage Shot(const std::string& path) {
  IndexedImage image;
  // The expectation does not stop the test, so callers go on with whatever image is there;
  // PreviewOf and ShowsText check its size before reading pixels.
  EXPECT_TRUE(ReadIndexedPng(path, &image)) << path;
  return image;
}

FramePixels PreviewOf(const IndexedImage& shot) {
  FramePixels pixels(kFrameSide * kFrameSide, 0);
  if (shot.width != 640 || shot.height != 480) return pixels;
  for (int row = 0; row < kFrameSide; ++row) {
    for (int column = 0; column < kFrameSide; ++column) {
      pixels[static_cast<std::size_t>(row * kFrameSide + column)] =
          shot.at(kPreviewX + column, kPreviewY + row);
    }
  }
  return pixels;
}

std::vector<std::uint8_t> DacOf(const IndexedImage& shot) {
  std::vector<std::uint8_t> dac;
  for (const auto& entry : shot.palette) {
    // Dropping two bits turns 8-bit levels into 6-bit ones, 255 into 63 and 130 into 32, so the
    // result compares directly with TestPalette.
    for (std::uint8_t level : entry) dac.push_back(static_cast<std::uint8_t>(level >> 2));
  }
  return dac;
}

bool ShowsText(const IndexedImage& shot, const std::string& text, int x, int y, int foreground,
               int background) {
  if (shot.width != 640 || shot.height != 480) return false;
  platform::Display reference;
  reference.SetMode640();
  reference.DrawText(platform::kSet, foreground, background, text, x, y);
  const auto pixels = reference.pixels();
  // Text running past the right edge is compared only up to it, and an empty text matches any shot
  // of the right size.
  const int x2 = std::min(x + platform::Display::kCellWidth * static_cast<int>(text.size()), 640);
  for (int py = y; py < y + platform::Display::kCellHeight && py < 480; ++py) {
    for (int px = x; px < x2; ++px) {
      if (shot.at(px, py) != pixels[static_cast<std::size_t>(py * 640 + px)]) return false;
    }
  }
  return true;
}

bool ShowsMessage(const IndexedImage& shot, const std::string& line1, const std::string& line2) {
  // Padding makes the comparison cover all 12 cells, so leftover letters after a shorter line
  // count as a mismatch.
  auto twelve = [](std::string s) {
    s.resize(12, ' ');
    return s;
  };
  return ShowsText(shot, twelve(line1), kPreviewX + 2, kPreviewY + 2, kPanelCyan, kPanelGrey) &&
         ShowsText(shot, twelve(line2), kPreviewX + 2, kPreviewY + 16, kPanelCyan, kPanelGrey);
}

bool ShowsQuestion(const IndexedImage& shot, const std::string& question) {
  return ShowsText(shot, question, kPreviewX + 18, kPreviewY + 16, kPanelCyan, 0);
}

Snapshot TakeSnapshot(const std::string& root) {
  Snapshot out;
  SnapshotInto(root, "", out);
  return out;
}

std::string SnapshotChanges(const Snapshot& before, const Snapshot& after) {
  std::string changes;
  // The tests run from the strongest difference to the weakest, so each path gets one line at
  // most: a file with new content is "changed" even though its times moved too. A folder whose
  // entries came or went usually shows as "written", as that moves its modification time.
  for (const auto& [path, state] : before) {
    const auto found = after.find(path);
    if (found == after.end()) {
      changes += "removed: " + path + "\n";
    } else if (found->second.content != state.content || found->second.type != state.type) {
      changes += "changed: " + path + "\n";
    } else if (found->second.mtime_ns != state.mtime_ns) {
      changes += "written: " + path + "\n";
    } else if (found->second.atime_ns != state.atime_ns) {
      changes += "read: " + path + "\n";
    }
  }
  for (const auto& [path, state] : after) {
    if (before.find(path) == before.end()) changes += "created: " + path + "\n";
  }
  return changes;
}

void AgeAccessTime(const std::string& path) {
  // Age files before the first snapshot, or the new time itself shows as a read. An old time
  // matters under Linux's relatime, which skips updating recent ones.
  const timespec times[2] = {{946684800, 0}, {0, UTIME_OMIT}};  // 2000-01-01
  ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

bool ReadsShowInAccessTimes(const std::string& dir) {
  const std::string probe = dir + "/.atime-probe";
  WriteFile(probe, "probe");
  AgeAccessTime(probe);
  // Both structs start zeroed, so if the probe could not be created the times are equal and the
  // answer is false.
  struct stat before {};
  ::stat(probe.c_str(), &before);
  ReadFile(probe);
  struct stat after {};
  ::stat(probe.c_str(), &after);
  std::filesystem::remove(probe);
  return Nanoseconds(after.st_atim) != Nanoseconds(before.st_atim);
}

void Figure(const std::string& name, long long value) {
  std::printf("FIGURE %s=%lld\n", name.c_str(), value);
  std::fflush(stdout);
}

void ParallelFor(int n, const std::function<void(int)>& job) {
  // hardware_concurrency may return 0, hence the minimum of one thread; with n = 0 that thread
  // finds no work.
  const int threads =
      std::max(1, std::min<int>(n, static_cast<int>(std::thread::hardware_concurrency())));
  std::atomic<int> next{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      // Threads draw indices from one shared counter, so each index runs once, in no fixed order.
      // Jobs overlap and must not share unguarded data, and an exception leaving a job ends the
      // process.
      for (int i = next++; i < n; i = next++) job(i);
    });
  }
  for (std::thread& thread : pool) thread.join();
}

Folder::Folder() {
  // mkdtemp replaces the X characters in place, so the string must be writable and holds the real
  // name afterwards.
  std::string templ = (std::filesystem::temp_directory_path() / "brixo-rel-XXXXXX").string();
  if (::mkdtemp(templ.data()) == nullptr) ADD_FAILURE() << "cannot make a folder";
  path_ = templ;
}

Folder::~Folder() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  // readdir promises no order, so sorting makes results repeatable. A folder that cannot be opened
  // gives an empty list.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace brixo::test
