// The seven mirrors and rotations of the whole 99 x 99 frame.
#pragma once

#include "state/editor.h"

namespace brixo {

enum class Transform { LSM, UDM, CCW, RSM, RLM, CW, D };

// Blanks the used cells, reads the preview back in the transform's order into
// WorkGrid, repaints, stores the slot, and (unless SkipReleaseWait) waits for
// the buttons to be released.
void ApplyTransform(Editor& ed, Transform t);
// Paints the grid and the preview from WorkGrid, stores the slot keeping the
// frame on screen, and (unless SkipReleaseWait) waits for the release.
void RepaintFromWorkGrid(Editor& ed);

}  // namespace brixo
