// Playing a range of slots in the preview square.
#pragma once

#include "state/editor.h"

namespace brixo {

// Empties the frame being edited, then shows the stored pictures of slots
// AnimStart..AnimEnd (downwards when AnimEnd < AnimStart) at PreviewOrigin,
// AnimLoops times, waiting AnimDelay display refreshes after every frame.
// Polls nothing: it runs to its end. Leaves CurrentFrame = AnimEnd, WorkGrid
// empty and the preview showing slot AnimEnd's picture.
void PlayAnimation(Editor& ed);

// The Animate command without its label: stores the frame being
// edited, plays the range and loads slot AnimEnd into WorkGrid and the grid.
// The main loop draws the highlighted and the normal label around it. Does
// not wait for the button release, so a held button replays.
void AnimateCommand(Editor& ed);

}  // namespace brixo
