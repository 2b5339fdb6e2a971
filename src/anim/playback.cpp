// Playing a range of slots in the preview square.
#include "anim/playback.h"

#include "edit/grid.h"
#include "platform/display.h"
#include "screen/panel.h"
#include "store/frame_store.h"

namespace brixo {

namespace {

// One frame of the playback: readout, blank square, the slot's stored
// picture, then the wait. Only the stored picture is shown, never GRCLR.
void ShowStep(Editor& ed) {
  DrawSlotReadout(ed);
  const Point origin = ed.layout.PreviewOrigin;
  // One pixel wider and taller than the frame: a slot never written since
  // start-up holds a one-pixel image, and this fill is what makes it show
  // as an empty square instead of the previous frame.
  ed.kit.FillBox(platform::kSet, 0, origin.x, origin.y, origin.x + ed.layout.PreviewWidth,
                 origin.y + ed.layout.PreviewHeight);
  ShowFrameImage(ed);
  ed.kit.WaitRetrace(ed.anim.AnimDelay);
}

}  // namespace

void PlayAnimation(Editor& ed) {
  ClearFrame(ed);
  const int start = ed.anim.AnimStart;
  const int end = ed.anim.AnimEnd;
  // The direction is fixed once for all repetitions.
  const int step = end >= start ? 1 : -1;
  for (int loop = 0; loop < ed.anim.AnimLoops; ++loop) {
    for (int slot = start;; slot += step) {
      ed.store.CurrentFrame = static_cast<std::int16_t>(slot);
      ShowStep(ed);
      if (slot == end) break;
    }
  }
  ed.store.CurrentFrame = static_cast<std::int16_t>(end);
}

// The "     Animate     " label is highlighted and restored by the main
// loop's dispatch, as for every command with a highlight text; drawing it
// here too would draw it twice.
void AnimateCommand(Editor& ed) {
  SaveFrame(ed);
  PlayAnimation(ed);
  LoadGridColours(ed);
  ed.kit.MouseHide();
}

}  // namespace brixo
