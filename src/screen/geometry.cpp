#include "screen/geometry.h"

#include <array>
#include <cstdint>

namespace brixo {
namespace {

// One button slot as corner offsets from PreviewOrigin.
struct ButtonOffsets {
  int dx1, dy1, dx2, dy2;
};

// Slots 0..29; slot 30 is never set. Several rectangles overlap their
// neighbours or run past the screen's right edge: the hit test's order and
// its outer bounds were built around exactly these values, so they stay.
constexpr std::array<ButtonOffsets, 30> kButtonOffsets = {{
    {13, -47, 45, -33},    // 0  Load
    {61, -47, 93, -33},    // 1  Save
    {-35, -47, -3, -33},   // 2  New
    {-35, -32, 100, -19},  // 3  title field
    {-35, -17, 53, 0},     // 4  File Num
    {-35, -2, -3, 11},     // 5  Eras
    {-35, 13, -3, 26},     // 6  FClr
    {-35, 28, -3, 41},     // 7  Grid
    {-35, 43, -3, 56},     // 8  Prev
    {-35, 58, -3, 72},     // 9  AnPr
    {-35, 73, -3, 87},     // 10 PAL
    {-35, 88, -3, 102},    // 11 Quit
    {-35, 103, 53, 116},   // 12 Frame
    {-35, 118, 53, 131},   // 13 Insert
    {-35, 133, 109, 146},  // 14 Insert Frame
    {-35, 148, 109, 163},  // 15 Animate
    {-19, 163, 13, 176},   // 16 animation start
    {53, 163, 109, 176},   // 17 animation end
    {-35, 178, 53, 191},   // 18 Delay
    {-35, 193, 53, 206},   // 19 Loop
    {-35, 208, 100, 221},  // 20 Extract to .FME
    {-35, 223, 100, 235},  // 21 entry line
    {-35, 238, 100, 251},  // 22 Load FME to Frame
    {5, 253, 29, 266},     // 23 LSM
    {37, 253, 61, 266},    // 24 UDM
    {69, 253, 93, 266},    // 25 CCW
    {5, 268, 29, 281},     // 26 RSM
    {37, 268, 61, 281},    // 27 RLM
    {69, 268, 85, 281},    // 28 CW
    {93, 268, 117, 281},   // 29 D
}};

// Swatch panel: 4 columns by 64 rows.
constexpr int kSwatchColumns = 4;
constexpr int kSwatchRows = 64;

// Colour column rows that the rule fills (1..15) and the zones (pairs of rows).
constexpr int kColumnRowsFilled = 15;
constexpr int kColourZones = 3;

// Buttons tried for each mouse button: all slots on the left, the upper
// part of the panel (0..22) on the right.
constexpr int kLeftButtonSlots = 31;
constexpr int kRightButtonSlots = 23;

std::int16_t S16(int v) { return static_cast<std::int16_t>(v); }

}  // namespace

void BuildScreenTables(Editor& ed) {
  LayoutState& lay = ed.layout;
  const int cell = lay.CellSize;

  int k = 0;
  for (int r = 0; r < lay.GridRows; ++r) {
    for (int c = 0; c < lay.GridColumns; ++c) {
      lay.CellRects[k] =
          Rect{S16(c * cell), S16(r * cell), S16(c * cell + cell), S16(r * cell + cell)};
      ed.grid.WorkGrid[k] = 0;
      ++k;
    }
  }

  const int size = lay.SwatchSize;
  for (int r = 0; r < kSwatchRows; ++r) {
    for (int c = 0; c < kSwatchColumns; ++c) {
      const int x1 = lay.SwatchOrigin.x + size * c;
      const int y1 = lay.SwatchOrigin.y + size * r;
      lay.SwatchRects[kSwatchColumns * r + c] =
          Rect{S16(x1), S16(y1), S16(x1 + size), S16(y1 + size)};
    }
  }

  // Every second swatch row: the column's rows are 14 pixels apart.
  int s = 0;
  for (int j = 1; j <= kColumnRowsFilled; ++j) {
    const Rect& swatch = lay.SwatchRects[s];
    lay.ColourColumnRects[j] = ColumnRect{S16(lay.SwatchRects[0].x1 - 27),
                                          S16(lay.SwatchRects[0].x1 - 3), swatch.y1, swatch.y2};
    s += 2 * kSwatchColumns;
  }

  const Point o = lay.PreviewOrigin;
  for (std::size_t i = 0; i < kButtonOffsets.size(); ++i) {
    const ButtonOffsets& b = kButtonOffsets[i];
    lay.ButtonRects[i] =
        Rect{S16(o.x + b.dx1), S16(o.y + b.dy1), S16(o.x + b.dx2), S16(o.y + b.dy2)};
  }
}

bool OnEditGrid(const Editor& ed, int x, int y) {
  const LayoutState& lay = ed.layout;
  return x > 0 && x < lay.GridColumns * lay.CellSize && y > 0 && y < lay.GridRows * lay.CellSize;
}

int CellIndexAt(const Editor& ed, int x, int y) {
  const LayoutState& lay = ed.layout;
  return (y / lay.CellSize) * lay.GridColumns + x / lay.CellSize;
}

bool InSwatchPanel(const Editor& ed, int x, int y) {
  const LayoutState& lay = ed.layout;
  const Point o = lay.SwatchOrigin;
  return x > o.x && x < o.x + kSwatchColumns * lay.SwatchSize && y > o.y &&
         y < o.y + kSwatchRows * lay.SwatchSize;
}

int SwatchAt(const Editor& ed, int x, int y) {
  const auto& rects = ed.layout.SwatchRects;
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const Rect& r = rects[i];
    if (x > r.x1 && x < r.x2 && y > r.y1 && y < r.y2) return static_cast<int>(i);
  }
  return -1;
}

int ColourZoneAt(const Editor& ed, int x, int y) {
  const auto& rows = ed.layout.ColourColumnRects;
  for (int m = 1; m <= kColourZones; ++m) {
    const ColumnRect& top = rows[2 * m - 1];
    const ColumnRect& bottom = rows[2 * m];
    if (x > top.x1 && x < top.x2 && y > top.y1 && y < bottom.y2 + 5) return m;
  }
  return 0;
}

int ButtonAt(const Editor& ed, int x, int y, bool right_button) {
  const Point o = ed.layout.PreviewOrigin;
  const int bottom = right_button ? o.y + 207 : o.y + 412;
  if (!(x > o.x - 35 && x < o.x + 100 && y > o.y - 47 && y < bottom)) return -1;
  const int slots = right_button ? kRightButtonSlots : kLeftButtonSlots;
  for (int i = 0; i < slots; ++i) {
    const Rect& r = ed.layout.ButtonRects[i];
    if (x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2) return i;
  }
  return -1;
}

}  // namespace brixo
