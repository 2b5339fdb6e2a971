// The fixed layout of the editor screen: the rectangle tables and the hit
// tests every click goes through.
#pragma once

#include <optional>

#include "state/editor.h"

namespace brixo {

// Fills CellRects, SwatchRects, ColourColumnRects and ButtonRects from the
// layout constants and sets WorkGrid elements 0..9800 to 0. Draws nothing.
void BuildScreenTables(Editor& ed);

// 0 < x < 396 and 0 < y < 396, strict.
bool OnEditGrid(const Editor& ed, int x, int y);
// Cell index (row * 99 + column) of a point on the grid.
int CellIndexAt(const Editor& ed, int x, int y);
// Inside the swatch panel's outer rectangle (strict).
bool InSwatchPanel(const Editor& ed, int x, int y);
// The first swatch holding the point strictly inside, or -1 (a shared line).
int SwatchAt(const Editor& ed, int x, int y);
// 1 red, 2 green, 3 blue zone of the colour column, or 0.
int ColourZoneAt(const Editor& ed, int x, int y);
// The mouse button a click was made with.
enum class MouseButton { kLeft, kRight };

// The first button (Load..Unset left, Load..LoadFme right) whose rectangle
// holds the point, inclusive, inside the panel's outer test for that button.
std::optional<PanelButton> ButtonAt(const Editor& ed, int x, int y, MouseButton with);
// The button's rectangle in ButtonRects.
const Rect& ButtonRect(const Editor& ed, PanelButton button);

}  // namespace brixo
