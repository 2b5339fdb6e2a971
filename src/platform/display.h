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
  // < height()): the row is as it was at version v when this is at most v.
  // A planner compares only the rows drawn since it last looked.
  std::uint64_t row_version(int y) const { return row_versions_[static_cast<std::size_t>(y)]; }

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
  // A change within rows y0..y1 (clipped to the screen).
  void TouchRows(long long y0, long long y1);
  // True when (x, y) lies in the drawing area (the whole screen of the mode).
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  // Writes one pixel known to be inside, in mode kXor or set.
  void Plot(int mode, std::uint8_t colour, int x, int y);
  // Rows first..last of a drawing whose pixels took another value; empty
  // when first > last.
  struct Rows {
    long long first = kMaxHeight;
    long long last = -1;
    void Add(long long y) {
      first = std::min(first, y);
      last = std::max(last, y);
    }
    // Notes the rows as changed, when there are any.
    void Touch(Display& display) const {
      if (first <= last) display.TouchRows(first, last);
    }
  };
  // Fills the rectangle with normalised corners, clipped, and notes the
  // rows whose pixels took another value.
  void FillClipped(int mode, std::uint8_t colour, int x1, int y1, int x2, int y2);

  VideoMode mode_ = VideoMode::Text;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> pixels_;
  PaletteArray dac_{};
  std::uint64_t version_ = 0;
  std::vector<std::uint64_t> row_versions_;  // per row, see row_version()
};

}  // namespace brixo::platform
