// Picking the colour to paint with and editing palette levels.
#pragma once

#include "state/editor.h"

namespace brixo {

// Swatch selection at MouseX, MouseY (inside the swatch panel).
void SelectSwatch(Editor& ed);
// A level step on zone 1 red, 2 green or 3 blue; up for the left button.
void StepColourLevel(Editor& ed, int zone, bool up);
void ApplyColourChange(Editor& ed);
// The FClr command.
void PickColourFromGrid(Editor& ed);

}  // namespace brixo
