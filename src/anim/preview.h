// The 320 x 200 preview screens.
#pragma once

#include "state/editor.h"

namespace brixo {

// Prev, after the caller's SaveFrame that keeps the grid:
// shows the preview square at (100, 50) on a black 320 x 200 screen with the
// panel colours forced into entries 254 and 255, then ReturnToEditor.
void PreviewFrame(Editor& ed);

// AnPr, after the caller's SaveFrame that keeps the grid:
// plays the animation range at (100, 50) on the 320 x 200 screen with the
// palette exactly as PaletteBytes holds it, then ReturnToEditor. Leaves
// PreviewOrigin as it found it, also when the playback is cut short.
void PreviewAnimation(Editor& ed);

// Waits for a click of the left button alone (right, middle or both do not
// count), then rebuilds the 640 x 480 editor screen from the store: panel,
// slot CurrentFrame in the preview and the grid, the grid lines in their
// state, with entries 254 and 255 back to the panel colours.
void ReturnToEditor(Editor& ed);

}  // namespace brixo
