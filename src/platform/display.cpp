// The emulated VGA screen and DAC, and the kit's drawing operations on them.
#include "platform/display.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "format/palette.h"
#include "platform/font.h"

namespace brixo::platform {
namespace {

// Colours are palette indices; only the low byte reaches the screen.
std::uint8_t ToColour(int colour) { return static_cast<std::uint8_t>(colour & 0xFF); }

// Clamps a palette entry number into 0..255.
int ClampEntry(int entry) { return std::clamp(entry, 0, 255); }

// Eight pixels of a text cell row as one word, in screen memory order.
static_assert(Display::kCellWidth == sizeof(std::uint64_t));

// The colour in each of the word's bytes.
std::uint64_t RepeatByte(std::uint8_t colour) {
  constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;
  return colour * kEveryByte;
}

// The bytes of a glyph row's pixels, leftmost first: 0xFF where the row's
// bit is set (bit 7 is the leftmost pixel).
std::uint64_t GlyphMask(std::uint8_t bits) {
  if constexpr (std::endian::native == std::endian::little) {
    // Byte j of the multiplier is 1 << j: the product holds copies of the
    // bits 9 apart, without carries, and bit 7 - i lands on bit 7 of byte i.
    constexpr std::uint64_t kSpread = 0x8040201008040201ULL;
    constexpr std::uint64_t kTopBits = 0x8080808080808080ULL;
    constexpr std::uint64_t kWholeByte = 0xFF;
    return (((bits * kSpread) & kTopBits) >> 7) * kWholeByte;
  } else {
    std::uint64_t mask = 0;
    for (unsigned i = 0; i < Display::kCellWidth; ++i) {
      if ((bits & (0x80U >> i)) != 0) mask |= std::uint64_t{0xFF} << (8 * (7 - i));
    }
    return mask;
  }
}

// True when the n pixels from p all hold `colour`; a word at a time.
bool AllOf(const std::uint8_t* p, std::size_t n, std::uint8_t colour) {
  const std::uint64_t word = RepeatByte(colour);
  std::size_t i = 0;
  for (; i + sizeof word <= n; i += sizeof word) {
    std::uint64_t pixels = 0;
    std::memcpy(&pixels, p + i, sizeof pixels);
    if (pixels != word) return false;
  }
  for (; i < n; ++i) {
    if (p[i] != colour) return false;
  }
  return true;
}

// XORs the colour into the n pixels from p; a word at a time.
void XorRun(std::uint8_t* p, std::size_t n, std::uint8_t colour) {
  const std::uint64_t word = RepeatByte(colour);
  std::size_t i = 0;
  for (; i + sizeof word <= n; i += sizeof word) {
    std::uint64_t pixels = 0;
    std::memcpy(&pixels, p + i, sizeof pixels);
    pixels ^= word;
    std::memcpy(p + i, &pixels, sizeof pixels);
  }
  for (; i < n; ++i) p[i] = static_cast<std::uint8_t>(p[i] ^ colour);
}

}  // namespace

const PaletteArray& DefaultVgaPalette() { return format::VgaDefaultPalette(); }

Display::Display() : dac_(DefaultVgaPalette()) {}

int Display::SetMode640() {
  SetGraphics(VideoMode::Mode640, 640, 480);
  return 1;
}

int Display::SetMode320() {
  SetGraphics(VideoMode::Mode320, 320, 200);
  return 1;
}

int Display::SetTextMode() {
  mode_ = VideoMode::Text;
  width_ = 0;
  height_ = 0;
  pixels_.clear();
  row_versions_.clear();
  Touch();
  return 1;
}

std::span<const std::uint8_t> Display::pixels() const { return pixels_; }

void Display::TouchRows(long long y0, long long y1) {
  Touch();
  const auto top = static_cast<std::size_t>(std::max(y0, 0LL));
  const auto bottom = static_cast<std::size_t>(std::min(y1, static_cast<long long>(height_) - 1));
  for (std::size_t y = top; y <= bottom && bottom < row_versions_.size(); ++y) {
    row_versions_[y] = version_;
  }
}

void Display::SetGraphics(VideoMode mode, int width, int height) {
  mode_ = mode;
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  dac_ = DefaultVgaPalette();
  Touch();
  row_versions_.assign(static_cast<std::size_t>(height), version_);
}

void Display::Plot(int mode, std::uint8_t colour, int x, int y) {
  std::uint8_t& pixel = pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                                static_cast<std::size_t>(x)];
  // Mode 2 XORs; every other mode replaces, as mode 1 does.
  pixel = mode == kXor ? static_cast<std::uint8_t>(pixel ^ colour) : colour;
}

void Display::DrawPoint(int mode, int colour, int x, int y) {
  if (!Inside(x, y)) return;
  Plot(mode, ToColour(colour), x, y);
  TouchRows(y, y);
}

int Display::GetPoint(int x, int y) const {
  if (!Inside(x, y)) return 0;
  return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                 static_cast<std::size_t>(x)];
}

void Display::DrawLine(int mode, int colour, int x1, int y1, int x2, int y2) {
  // A line with both ends on one outer side of the screen never enters it.
  if ((x1 < 0 && x2 < 0) || (y1 < 0 && y2 < 0) || (x1 >= width_ && x2 >= width_) ||
      (y1 >= height_ && y2 >= height_)) {
    return;
  }
  // Always from the same end, so that a line given either way round covers
  // the same pixels and an XOR line can be undone from either end.
  if (x1 > x2 || (x1 == x2 && y1 > y2)) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const std::uint8_t c = ToColour(colour);
  // Bresenham over 64-bit terms, both ends included, each pixel once.
  long long x = x1;
  long long y = y1;
  const long long dx = std::llabs(static_cast<long long>(x2) - x1);
  const long long dy = -std::llabs(static_cast<long long>(y2) - y1);
  const int sx = x1 < x2 ? 1 : -1;
  const int sy = y1 < y2 ? 1 : -1;
  long long err = dx + dy;
  bool wrote = false;
  for (;;) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_) {
      Plot(mode, c, static_cast<int>(x), static_cast<int>(y));
      wrote = true;
    }
    if (x == x2 && y == y2) break;
    const long long e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  if (wrote) TouchRows(std::min(y1, y2), std::max(y1, y2));
}

void Display::FillClipped(int mode, std::uint8_t colour, int x1, int y1, int x2, int y2) {
  const int left = std::max(x1, 0);
  const int right = std::min(x2, width_ - 1);
  const int top = std::max(y1, 0);
  const int bottom = std::min(y2, height_ - 1);
  if (left > right || top > bottom) return;
  const auto span = static_cast<std::size_t>(right - left + 1);
  const auto stride = static_cast<std::size_t>(width_);
  std::size_t at = static_cast<std::size_t>(top) * stride + static_cast<std::size_t>(left);
  if (span == 3) {
    // A grid cell's interior (the edit grid draws thousands), unrolled, one
    // expression for both modes: XOR keeps the old pixel under the mask,
    // set clears it.
    const std::uint8_t keep = mode == kXor ? 0xFF : 0x00;
    Rows changed;
    for (int y = top; y <= bottom; ++y, at += stride) {
      std::uint8_t* row = pixels_.data() + at;
      const auto n0 = static_cast<std::uint8_t>((row[0] & keep) ^ colour);
      const auto n1 = static_cast<std::uint8_t>((row[1] & keep) ^ colour);
      const auto n2 = static_cast<std::uint8_t>((row[2] & keep) ^ colour);
      if (((row[0] ^ n0) | (row[1] ^ n1) | (row[2] ^ n2)) != 0) changed.Add(y);
      row[0] = n0;
      row[1] = n1;
      row[2] = n2;
    }
    changed.Touch(*this);
    return;
  }
  if (mode == kXor) {
    // XOR of colour 0 keeps every pixel; any other colour changes them all.
    if (colour == 0) return;
    for (int y = top; y <= bottom; ++y, at += stride) XorRun(pixels_.data() + at, span, colour);
    TouchRows(top, bottom);
    return;
  }
  // The panel redraws its frames and labels as they already stand: such a
  // row is only read, not written, and changes nothing.
  Rows changed;
  for (int y = top; y <= bottom; ++y, at += stride) {
    std::uint8_t* row = pixels_.data() + at;
    if (AllOf(row, span, colour)) continue;
    std::memset(row, colour, span);
    changed.Add(y);
  }
  changed.Touch(*this);
}

void Display::DrawBox(int mode, int colour, int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const std::uint8_t c = ToColour(colour);
  if (x1 == x2 || y1 == y2) {
    // A box one pixel wide or high is its own outline: each pixel once.
    FillClipped(mode, c, x1, y1, x2, y2);
    return;
  }
  FillClipped(mode, c, x1, y1, x2, y1);
  FillClipped(mode, c, x1, y2, x2, y2);
  if (static_cast<long long>(y2) - y1 > 1) {
    FillClipped(mode, c, x1, y1 + 1, x1, y2 - 1);
    FillClipped(mode, c, x2, y1 + 1, x2, y2 - 1);
  }
}

void Display::FillBox(int mode, int colour, int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  FillClipped(mode, ToColour(colour), x1, y1, x2, y2);
}

void Display::DrawText(int mode, int foreground, int background, std::string_view text, int x,
                       int y) {
  // Cell k of the text covers columns x + 8k .. x + 8k + 7. The cells drawn
  // are k0..k1: those that reach column 0 and start left of the right edge.
  const long long left = x;
  if (text.empty() || left >= width_) return;
  const long long k0 = left < 0 ? -left / kCellWidth : 0;
  const long long k1 =
      std::min(static_cast<long long>(text.size()) - 1, (width_ - 1 - left) / kCellWidth);
  const long long top = std::max(static_cast<long long>(y), 0LL);
  const long long bottom =
      std::min(static_cast<long long>(y) + kCellHeight - 1, static_cast<long long>(height_) - 1);
  if (k0 > k1 || top > bottom) return;

  constexpr std::size_t kMaxCells = kMaxWidth / kCellWidth + 1;
  std::array<const GlyphRows*, kMaxCells> glyphs;  // the first `cells` are set
  const auto cells = static_cast<std::size_t>(k1 - k0 + 1);
  for (std::size_t i = 0; i < cells; ++i) {
    glyphs[i] = &FontGlyph(static_cast<unsigned char>(text[static_cast<std::size_t>(k0) + i]));
  }
  const std::uint64_t fg = RepeatByte(ToColour(foreground));
  const std::uint64_t bg = RepeatByte(ToColour(background));
  const long long first_x = left + kCellWidth * k0;  // left of column 0 when cut
  const bool xor_mode = mode == kXor;
  // A row of a cell at a time. Labels are redrawn as they stand: a cell row
  // that keeps its pixels is not written, and changes nothing.
  Rows changed;
  for (long long py = top; py <= bottom; ++py) {
    const auto glyph_row = static_cast<std::size_t>(py - y);
    std::uint8_t* line = pixels_.data() + static_cast<std::size_t>(py) * width_;
    bool differs = false;
    long long cell_x = first_x;
    for (std::size_t i = 0; i < cells; ++i, cell_x += kCellWidth) {
      const std::uint64_t on = GlyphMask((*glyphs[i])[glyph_row]);
      const std::uint64_t paint = (fg & on) | (bg & ~on);
      if (cell_x >= 0 && cell_x + kCellWidth <= width_) {
        std::uint8_t* at = line + cell_x;
        std::uint64_t old = 0;
        std::memcpy(&old, at, sizeof old);
        const std::uint64_t next = xor_mode ? old ^ paint : paint;
        if (next == old) continue;
        std::memcpy(at, &next, sizeof next);
        differs = true;
        continue;
      }
      // A cell cut by an edge of the screen: its pixels on the screen.
      std::array<std::uint8_t, kCellWidth> colours{};
      std::memcpy(colours.data(), &paint, sizeof paint);
      for (int column = 0; column < kCellWidth; ++column) {
        const long long px = cell_x + column;
        if (px < 0 || px >= width_) continue;
        std::uint8_t& pixel = line[px];
        const auto colour = colours[static_cast<std::size_t>(column)];
        const auto next = static_cast<std::uint8_t>(xor_mode ? pixel ^ colour : colour);
        if (next == pixel) continue;
        pixel = next;
        differs = true;
      }
    }
    if (differs) changed.Add(py);
  }
  changed.Touch(*this);
}

int Display::BlockGet(int x1, int y1, int x2, int y2, std::span<std::uint8_t> buffer) const {
  if (buffer.size() < 4) return 0;
  const auto header = [&buffer](int width_less_one, int height_less_one) {
    buffer[0] = static_cast<std::uint8_t>(width_less_one & 0xFF);
    buffer[1] = static_cast<std::uint8_t>((width_less_one >> 8) & 0xFF);
    buffer[2] = static_cast<std::uint8_t>(height_less_one & 0xFF);
    buffer[3] = static_cast<std::uint8_t>((height_less_one >> 8) & 0xFF);
  };
  if (x2 < x1 || y2 < y1 || !Inside(x1, y1) || !Inside(x2, y2)) {
    header(0, 0);
    return 0;
  }
  const auto width = static_cast<std::size_t>(x2 - x1 + 1);
  const auto height = static_cast<std::size_t>(y2 - y1 + 1);
  if (buffer.size() - 4 < width * height) {
    header(0, 0);
    return 0;
  }
  header(x2 - x1, y2 - y1);
  std::uint8_t* out = buffer.data() + 4;
  for (std::size_t row = 0; row < height; ++row) {
    const std::uint8_t* from =
        pixels_.data() + (static_cast<std::size_t>(y1) + row) * static_cast<std::size_t>(width_) +
        static_cast<std::size_t>(x1);
    out = std::copy(from, from + width, out);
  }
  return 1;
}

int Display::BlockPut(int mode, int x, int y, std::span<const std::uint8_t> buffer) {
  if (buffer.size() < 4) return 0;
  // The header words are read as unsigned 16-bit sizes less one.
  const std::size_t width = (buffer[0] | (static_cast<std::size_t>(buffer[1]) << 8)) + 1;
  const std::size_t height = (buffer[2] | (static_cast<std::size_t>(buffer[3]) << 8)) + 1;
  const std::size_t rows = std::min(height, (buffer.size() - 4) / width);
  const long long first_column = std::max(0LL, -static_cast<long long>(x));
  const long long last_column =
      std::min(static_cast<long long>(width) - 1, static_cast<long long>(width_) - 1 - x);
  bool wrote = false;
  for (std::size_t row = 0; row < rows; ++row) {
    const long long py = static_cast<long long>(y) + static_cast<long long>(row);
    if (py < 0 || py >= height_) continue;
    const std::uint8_t* from = buffer.data() + 4 + row * width;
    if (first_column > last_column) continue;
    if (mode == kXor) {
      for (long long column = first_column; column <= last_column; ++column) {
        Plot(mode, from[column], static_cast<int>(x + column), static_cast<int>(py));
      }
    } else {
      std::copy(from + first_column, from + last_column + 1,
                pixels_.data() + static_cast<std::size_t>(py) * width_ + (x + first_column));
    }
    wrote = true;
  }
  if (wrote) TouchRows(y, static_cast<long long>(y) + static_cast<long long>(rows) - 1);
  return 1;
}

void Display::PaletteGet(std::span<std::uint8_t, 768> bytes, int first, int last) const {
  first = ClampEntry(first);
  last = ClampEntry(last);
  for (int entry = first; entry <= last; ++entry) {
    for (std::size_t c = 0; c < 3; ++c) {
      const std::size_t at = 3 * static_cast<std::size_t>(entry) + c;
      bytes[at] = dac_[at];
    }
  }
}

void Display::PaletteSet(std::span<const std::uint8_t, 768> bytes, int first, int last) {
  first = ClampEntry(first);
  last = ClampEntry(last);
  if (first > last) return;
  for (int entry = first; entry <= last; ++entry) {
    for (std::size_t c = 0; c < 3; ++c) {
      const std::size_t at = 3 * static_cast<std::size_t>(entry) + c;
      // The DAC keeps six bits per level.
      dac_[at] = static_cast<std::uint8_t>(bytes[at] & 63);
    }
  }
  Touch();
}

}  // namespace brixo::platform
