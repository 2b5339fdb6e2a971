#include "edit/grid.h"

#include "platform/display.h"
#include "screen/dialogs.h"
#include "screen/geometry.h"

namespace brixo {

namespace {

using platform::kSet;

// Index of the last cell of the frame (9800 for 99 x 99).
int LastCell(const Editor& ed) { return ed.layout.GridColumns * ed.layout.GridRows - 1; }

// Fills the 3 x 3 interior of cell `index` (its CellRects rectangle inset by
// one pixel); the shared edge lines are never touched.
void FillCellInterior(Editor& ed, int index, int colour) {
  const Rect& r = ed.layout.CellRects[index];
  ed.kit.FillBox(kSet, colour, r.x1 + 1, r.y1 + 1, r.x2 - 1, r.y2 - 1);
}

// Writes `colour` into the cell under the point x, y, its interior and its
// preview pixel, in one step so the three stay in step.
void SetCellAt(Editor& ed, int x, int y, int colour) {
  // A point off the grid names no cell; the main loop never sends one.
  if (!OnEditGrid(ed, x, y)) return;
  const int size = ed.layout.CellSize;
  const int column = x / size;
  const int row = y / size;
  ed.grid.WorkGrid[row * ed.layout.GridColumns + column] = static_cast<std::int16_t>(colour);
  ed.kit.FillBox(kSet, colour, size * column + 1, size * row + 1, size * column + size - 1,
                 size * row + size - 1);
  ed.kit.DrawPoint(kSet, colour, ed.layout.PreviewOrigin.x + column,
                   ed.layout.PreviewOrigin.y + row);
}

}  // namespace

void PaintCell(Editor& ed, int x, int y) { SetCellAt(ed, x, y, ed.colour.CurrentColour); }

void EraseCell(Editor& ed, int x, int y) { SetCellAt(ed, x, y, 0); }

void ClearFrame(Editor& ed) {
  auto& grid = ed.grid.WorkGrid;
  const int last = LastCell(ed);
  for (int i = 0; i <= last; ++i) {
    if (grid[i] > 0) {
      grid[i] = 0;
      FillCellInterior(ed, i, 0);
    }
  }
  ClearPreviewSquare(ed);
}

void ClearPreviewSquare(Editor& ed) {
  const Point origin = ed.layout.PreviewOrigin;
  ed.kit.FillBox(kSet, 0, origin.x - 1, origin.y - 1, origin.x + ed.layout.PreviewWidth + 1,
                 origin.y + ed.layout.PreviewHeight + 1);
}

void PaintUsedCells(Editor& ed) {
  const auto& grid = ed.grid.WorkGrid;
  const int last = LastCell(ed);
  for (int i = 0; i <= last; ++i) {
    if (grid[i] > 0) FillCellInterior(ed, i, grid[i]);
  }
}

void BlankUsedCells(Editor& ed) {
  const auto& grid = ed.grid.WorkGrid;
  const int last = LastCell(ed);
  for (int i = 0; i <= last; ++i) {
    if (grid[i] > 0) FillCellInterior(ed, i, 0);
  }
}

void DrawPreviewFromGrid(Editor& ed) {
  const auto& grid = ed.grid.WorkGrid;
  const Point origin = ed.layout.PreviewOrigin;
  int k = 0;
  for (int row = 0; row < ed.layout.GridRows; ++row) {
    for (int column = 0; column < ed.layout.GridColumns; ++column, ++k) {
      ed.kit.DrawPoint(kSet, grid[k], origin.x + column, origin.y + row);
    }
  }
}

void RedrawGridLines(Editor& ed) {
  const bool on = ed.grid.GridLinesOn == 1;
  const int line_colour = on ? kPanelGrey : 0;
  // The label shows the state: the pressed look while the lines are on.
  const Point origin = ed.layout.PreviewOrigin;
  if (on) {
    ed.kit.DrawText(kSet, kPanelGrey, kPanelCyan, "Grid", origin.x - 35, origin.y + 28);
  } else {
    ed.kit.DrawText(kSet, kPanelCyan, kPanelGrey, "Grid", origin.x - 35, origin.y + 28);
  }

  const int size = ed.layout.CellSize;
  const int right = size * ed.layout.GridColumns;
  const int bottom = size * ed.layout.GridRows;
  for (int row = 0; row <= ed.layout.GridRows; ++row) {
    ed.kit.DrawLine(kSet, line_colour, 0, size * row, right, size * row);
  }
  for (int column = 0; column <= ed.layout.GridColumns; ++column) {
    ed.kit.DrawLine(kSet, line_colour, size * column, 0, size * column, bottom);
  }
  // Erasing the lines also erased the border; with the lines on, the
  // outermost lines are the border.
  if (!on) ed.kit.DrawBox(kSet, kPanelCyan, 0, 0, right, bottom);

  WaitButtonRelease(ed);
}

void EraseCommand(Editor& ed) {
  if (ConfirmDialog(ed, " Erase  ") == Answer::kYes) ClearFrame(ed);
}

void GridCommand(Editor& ed) {
  ed.grid.GridLinesOn = ed.grid.GridLinesOn == 0 ? 1 : 0;
  RedrawGridLines(ed);
}

}  // namespace brixo
