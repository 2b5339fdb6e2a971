// The frame being edited, shown enlarged on the edit grid and at actual size
// in the preview, and the operations that keep WorkGrid and both in step.
#pragma once

#include "state/editor.h"

namespace brixo {

// Paint (CurrentColour) or erase (0) the cell under the point x, y (the
// pointer), which lies on the grid.
void PaintCell(Editor& ed, int x, int y);
void EraseCell(Editor& ed, int x, int y);

// Sets every used cell (value > 0) to 0 and blanks its interior, then blanks
// the preview square with a one-pixel margin.
void ClearFrame(Editor& ed);
// Blanks the preview square with its one-pixel margin.
void ClearPreviewSquare(Editor& ed);
// Fills the interior of every used cell with its colour; WorkGrid unchanged.
void PaintUsedCells(Editor& ed);
// Fills the interior of every used cell with 0; WorkGrid unchanged.
void BlankUsedCells(Editor& ed);
// Draws all 99 x 99 preview pixels from WorkGrid, empty cells included.
void DrawPreviewFromGrid(Editor& ed);
// Draws the cell lines (254) or erases them and redraws the border, per
// GridLinesOn; shows the state on the "Grid" label; waits for the release.
void RedrawGridLines(Editor& ed);

// Eras: asks " Erase  " and clears the frame on yes.
void EraseCommand(Editor& ed);
// Grid: toggles GridLinesOn and redraws the lines.
void GridCommand(Editor& ed);

}  // namespace brixo
