// The test rigs' headless host (both systems): the screens at the last left
// presses.
#include "support/rig.h"

namespace brixo::test {

platform::MouseState PressRecordingHost::PollMouse(const platform::Display& display,
                                                   const platform::MouseState& current) {
  const platform::MouseState next = HeadlessHost::PollMouse(display, current);
  constexpr int kLeft = 1;
  if ((next.buttons & kLeft) != 0 && (current.buttons & kLeft) == 0) {
    const auto pixels = display.pixels();
    screens_.emplace_back(pixels.begin(), pixels.end());
    if (screens_.size() > kKept) screens_.pop_front();
  }
  return next;
}

}  // namespace brixo::test
