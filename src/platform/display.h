// The emulated VGA: an 8-bit indexed screen in one of the editor's modes, the
// 6-bit DAC, and the graphics kit's drawing operations over them. Everything
// here is plain memory; a host backend presents it (see host.h).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace brixo::platform {

enum class VideoMode { Text, Mode640, Mode320 };

// Drawing modes of the kit: 1 replaces the pixel, 2 XORs the colour into it.
inline constexpr int kSet = 1;
inline constexpr int kXor = 2;

// 256 entries of red, green, blue levels 0..63, entry i at bytes 3i..3i+2.
using PaletteArray = std::array<std::uint8_t, 768>;

// The standard VGA default 256-colour palette the video BIOS loads on a mode set.
const PaletteArray& DefaultVgaPalette();

// Columns first..last of a screen row; empty when first > last.
struct ColumnSpan {
  int first = 0;
  int last = -1;
  bool empty() const { return first > last; }
};

class Display {
 public:
  static constexpr int kMaxWidth = 640;
  static constexpr int kMaxHeight = 480;
  static constexpr int kCellWidth = 8;  // DrawText character cell
  static constexpr int kCellHeight = 14;

  Display();

  // Mode switches. Graphics modes clear the screen, make the whole screen the
  // drawing area and load the default VGA palette; return 1 (success).
  int SetMode640();
  int SetMode320();
  int SetTextMode();

  VideoMode mode() const { return mode_; }
  int width() const { return width_; }    // 0 in text mode
  int height() const { return height_; }  // 0 in text mode

  // Pixels of the current mode, row by row, stride width().
  std::span<const std::uint8_t> pixels() const;
  const PaletteArray& dac() const { return dac_; }

  // Grows on every change of a pixel or DAC entry; a presenter compares it.
  std::uint64_t version() const { return version_; }
  // The version() of the last drawing that may have changed row y (0 <= y
  // < height()): a row is unchanged since version v when this is at most v.
  std::uint64_t row_version(int y) const { return row_versions_[static_cast<std::size_t>(y)]; }
  // The columns of row y (0 <= y < height()) that drawings after version
  // `since` may have changed: every pixel they changed lies inside (unchanged
  // ones may too); empty when none reached the row. Holds for any `since`, so
  // that presenters that last looked at different versions can each ask.
  ColumnSpan changed_columns(int y, std::uint64_t since) const;
  // The version() of the last change that may have changed the DAC (a
  // PaletteSet or a mode set): the DAC is as it was at version v when this
  // is at most v.
  std::uint64_t dac_version() const { return dac_version_; }
  // The spans a row keeps; older ones are merged into a wider one.
  static constexpr int kSpansPerRow = 4;

  // Drawing, inclusive corners, clipped to the drawing area. Colours are 0..255.
  void DrawPoint(int mode, int colour, int x, int y);
  int GetPoint(int x, int y) const;  // 0 outside the drawing area
  void DrawLine(int mode, int colour, int x1, int y1, int x2, int y2);
  // Outline; every outline pixel is drawn exactly once.
  void DrawBox(int mode, int colour, int x1, int y1, int x2, int y2);
  void FillBox(int mode, int colour, int x1, int y1, int x2, int y2);
  // Opaque 8 x 14 cells; code 0 and codes without a glyph draw a blank cell.
  void DrawText(int mode, int foreground, int background, std::string_view text, int x, int y);

  // Block image: int16 width-1, int16 height-1, then the pixels row by row.
  // A rectangle not wholly inside the drawing area (or with its corners
  // reversed) writes header words 0, 0, no pixels, and returns 0. The buffer
  // must hold 4 + width * height bytes; a shorter buffer also fails that way
  // when it cannot hold even the header nothing is written.
  int BlockGet(int x1, int y1, int x2, int y2, std::span<std::uint8_t> buffer) const;
  // Draws a block image with its top left at (x, y), clipped; mode 1 or 2.
  // Reads only what the buffer holds: a header asking for more pixels than
  // the buffer carries draws just the rows present. Returns 1, or 0 when the
  // buffer is shorter than a header.
  int BlockPut(int mode, int x, int y, std::span<const std::uint8_t> buffer);

  // DAC access for entries first..last, at bytes 3*first.. of a 768-byte palette.
  void PaletteGet(std::span<std::uint8_t, 768> bytes, int first, int last) const;
  void PaletteSet(std::span<const std::uint8_t, 768> bytes, int first, int last);

 private:
  void SetGraphics(VideoMode mode, int width, int height);
  void Touch() { ++version_; }
  // A change within rows y0..y1 and columns x0..x1 (clipped to the screen).
  void TouchRows(int y0, int y1, int x0, int x1);
  // True when (x, y) lies in the drawing area (the whole screen of the mode).
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  // Writes one pixel known to be inside, in mode kXor or set.
  void Plot(int mode, std::uint8_t colour, int x, int y);
  // Rows first..last; empty when first > last.
  struct Rows {
    int first = kMaxHeight;
    int last = -1;
    bool empty() const { return first > last; }
    void Add(int y) {
      first = std::min(first, y);
      last = std::max(last, y);
    }
    void Add(const Rows& other) {
      first = std::min(first, other.first);
      last = std::max(last, other.last);
    }
  };
  // Fills the rectangle with normalised corners, clipped; returns the rows
  // whose pixels took another value.
  Rows FillClipped(int mode, std::uint8_t colour, int x1, int y1, int x2, int y2);

  // A rectangle (inclusive, inside the screen) whose pixels all held one
  // colour at a version. The panel redraws its tall frames on every colour
  // pick; reading a frame's side back costs a cache line a row, while asking
  // whether any drawing since reached its columns reads a few versions.
  struct KnownFill {
    std::uint64_t version = 0;  // 0: no rectangle
    std::uint8_t colour = 0;
    int left = 0, top = 0, right = -1, bottom = -1;
  };
  // Fills at least this tall are noted and looked up.
  static constexpr int kKnownFillRows = 16;
  static constexpr std::size_t kKnownFills = 16;
  // True when the rectangle is known to hold `colour` and no drawing since
  // reached it.
  bool StillFilled(std::uint8_t colour, int left, int top, int right, int bottom) const;
  // Notes that the rectangle holds `colour` now.
  void NoteFilled(std::uint8_t colour, int left, int top, int right, int bottom);

  // The latest changes of one row, oldest version first: whatever drawings
  // after a version v changed lies within the union of the spans newer than v.
  // Slots in use come first; a free one has version 0, which no drawing has
  // (a mode set counts one first). One cache line a row.
  struct alignas(64) RowSpans {
    struct Span {
      std::uint64_t version = 0;
      std::uint16_t first = 0;
      std::uint16_t last = 0;
    };
    std::array<Span, kSpansPerRow> spans{};
    // Notes columns x0..x1 as changed at version v, newer than all kept.
    void Add(std::uint64_t v, int x0, int x1);
  };

  VideoMode mode_ = VideoMode::Text;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> pixels_;
  PaletteArray dac_{};
  std::uint64_t version_ = 0;
  std::uint64_t dac_version_ = 0;            // see dac_version()
  std::vector<std::uint64_t> row_versions_;  // per row, see row_version()
  std::vector<RowSpans> row_spans_;          // per row, see changed_columns()
  // Per block of kColumnBlock columns, the version of the last drawing
  // that may have changed a pixel of it on any row.
  static constexpr int kColumnBlock = 32;
  std::array<std::uint64_t, kMaxWidth / kColumnBlock> column_block_versions_{};
  std::array<KnownFill, kKnownFills> known_fills_{};
  std::size_t next_known_fill_ = 0;  // the slot the next note takes
};

}  // namespace brixo::platform
