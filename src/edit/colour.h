// Picking the colour to paint with and editing palette levels.
#pragma once

#include "state/editor.h"

namespace brixo {

// Swatch selection at MouseX, MouseY (inside the swatch panel): the swatch
// strictly holding the point becomes CurrentColour with its levels and the
// outline, then waits for the release; a point on a shared line does nothing.
void SelectSwatch(Editor& ed);
// A level step on zone 1 red, 2 green or 3 blue, wrapping within 0..63, then
// ApplyColourChange of that component.
void StepColourLevel(Editor& ed, int zone, Step step);
// Writes the level of `component` (1 red, 2 green, 3 blue) into its readout
// and PaletteBytes entry CurrentColour, forces entries 254 and 255 to
// UiColourBytes, programs DAC entry CurrentColour alone, and waits for the
// release.
void ApplyColourChange(Editor& ed, int component);
// The FClr command: waits for a left click and takes the colour of the cell
// under it; a click off the grid changes nothing.
void PickColourFromGrid(Editor& ed);

}  // namespace brixo
