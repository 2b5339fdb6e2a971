// The frame being edited, shown enlarged on the edit grid and at actual size
// in the preview, and the operations that keep WorkGrid and both in step.
#pragma once

#include "state/editor.h"

namespace brixo {

// Paint (CurrentColour) or erase (0) the cell under MouseX, MouseY, which
// lie on the grid.
void PaintCell(Editor& ed);
void EraseCell(Editor& ed);

void ClearFrame(Editor& ed);
void PaintUsedCells(Editor& ed);
void BlankUsedCells(Editor& ed);
void DrawPreviewFromGrid(Editor& ed);
void RedrawGridLines(Editor& ed);

// Panel commands.
void EraseCommand(Editor& ed);
void GridCommand(Editor& ed);

}  // namespace brixo
