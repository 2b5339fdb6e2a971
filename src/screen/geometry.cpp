/*
 * Works out where the grid cells, swatches, colour rows and buttons lie, and finds which of them a
 * pixel falls on. BuildScreenTables derives the rectangles from the sizes and origins in the
 * Editor's layout and stores them there. The swatch, zone and button lookups read those tables, so
 * it must run before them and again when the layout changes; the grid tests and the swatch panel
 * test compute from the layout directly. Buttons include their border pixels, while swatches and
 * zones leave theirs out.
 */
#include "screen/geometry.h"

#include <array>
#include <cstdint>

#include "screen/buttons.h"

namespace brixo {
namespace {

// Swatch panel: 4 columns by 64 rows.
constexpr int kSwatchColumns = 4;
constexpr int kSwatchRows = 64;

// Colour column rows that the rule fills (1..15) and the zones (pairs of rows).
constexpr int kColumnRowsFilled = 15;
constexpr int kColourZones = 3;

// Buttons tried for each mouse button: all slots on the left, the upper
// part of the panel (Load..LoadFme) on the right.
constexpr std::size_t kLeftButtonSlots = kPanelButtons;
// The + 1 turns LoadFme's slot into a count that includes it.
constexpr std::size_t kRightButtonSlots = SlotOf(PanelButton::LoadFme) + 1;

std::int16_t S16(int v) { return static_cast<std::int16_t>(v); }

}  // namespace

// Also zeroes WorkGrid for each cell, so a rebuild discards what the grid held.
void BuildScreenTables(Editor& ed) {
  LayoutState& lay = ed.layout;
  const int cell = lay.CellSize;

  int k = 0;
  for (int r = 0; r < lay.GridRows; ++r) {
    for (int c = 0; c < lay.GridColumns; ++c) {
      // Neighbours share an edge: with cells of 10 pixels, the first spans 0 to 10 and the next 10
      // to 20.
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
  // Row j takes its height from swatch 8 * (j - 1), the first of its swatch row: 0, 8, up to 112
  // for row 15. Row 0 is not filled.
  for (int j = 1; j <= kColumnRowsFilled; ++j) {
    const Rect& swatch = lay.SwatchRects[s];
    lay.ColourColumnRects[j] = ColumnRect{S16(lay.SwatchRects[0].x1 - 27),
                                          S16(lay.SwatchRects[0].x1 - 3), swatch.y1, swatch.y2};
    s += 2 * kSwatchColumns;
  }

  // Every slot but Unset, which is never set.
  const Point o = lay.PreviewOrigin;
  for (std::size_t slot = 0; slot < SlotOf(PanelButton::Unset); ++slot) {
    const ButtonRow& b = RowOf(static_cast<PanelButton>(slot));
    lay.ButtonRects[slot] =
        Rect{S16(o.x + b.dx1), S16(o.y + b.dy1), S16(o.x + b.dx2), S16(o.y + b.dy2)};
  }
}

bool OnEditGrid(const Editor& ed, int x, int y) {
  const LayoutState& lay = ed.layout;
  return x > 0 && x < lay.GridColumns * lay.CellSize && y > 0 && y < lay.GridRows * lay.CellSize;
}

// Expects a point that passed OnEditGrid. With 10-pixel cells and 32 columns, (25, 13) is row 1,
// column 2, so index 34, the same order as CellRects.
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

// A pixel on the edge between two swatches belongs to neither, so -1 can come back even inside the
// panel.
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
    // Zone m joins rows 2m - 1 and 2m, so zone 2 is rows 3 and 4, and the gap between them counts
    // too.
    if (x > top.x1 && x < top.x2 && y > top.y1 && y < bottom.y2 + 5) return m;
  }
  return 0;
}

std::optional<PanelButton> ButtonAt(const Editor& ed, int x, int y, MouseButton with) {
  const bool right_button = with == MouseButton::kRight;
  const Point o = ed.layout.PreviewOrigin;
  // The right button reaches down to 206 below the origin, the bottom edge of Loop.
  const int bottom = right_button ? o.y + 207 : o.y + 412;
  if (!(x > o.x - 35 && x < o.x + 100 && y > o.y - 47 && y < bottom)) return std::nullopt;
  const std::size_t slots = right_button ? kRightButtonSlots : kLeftButtonSlots;
  // The first match wins where buttons overlap: 1 pixel above the origin's row, File Num is found
  // before Eras.
  for (std::size_t i = 0; i < slots; ++i) {
    const Rect& r = ed.layout.ButtonRects[i];
    if (x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2) return static_cast<PanelButton>(i);
  }
  return std::nullopt;
}

const Rect& ButtonRect(const Editor& ed, PanelButton button) {
  return ed.layout.ButtonRects[SlotOf(button)];
}

}  // namespace brixo
