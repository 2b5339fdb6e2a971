// The seven mirrors and rotations of the whole 99 x 99 frame.
#pragma once

#include "state/editor.h"

namespace brixo {

enum class Transform { LSM, UDM, CCW, RSM, RLM, CW, D };

// Whether a transform ends by waiting for the buttons to be released (a
// button's transform) or not (one of several in a row).
enum class ReleaseWait { kWait, kSkip };

// Blanks the used cells, reads the preview back in the transform's order into
// WorkGrid, repaints, stores the slot, and waits for the buttons to be
// released unless told to skip that.
void ApplyTransform(Editor& ed, Transform t, ReleaseWait wait = ReleaseWait::kWait);
// Paints the grid and the preview from WorkGrid, stores the slot keeping the
// frame on screen, and waits for the release unless told to skip that.
void RepaintFromWorkGrid(Editor& ed, ReleaseWait wait = ReleaseWait::kWait);

}  // namespace brixo
