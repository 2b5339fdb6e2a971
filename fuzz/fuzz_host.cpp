/*
 * Answers every dialog from one flag: the poll arguments are ignored, and the other calls return
 * at once without touching state.
 */
#include "fuzz_host.h"

namespace brixo::fuzz {

platform::MouseState FuzzHost::PollMouse(const platform::Display& /*display*/,
                                         const platform::MouseState& /*current*/) {
  // Flipped before use, so a new host's first poll reports the button down.
  pressed_ = !pressed_;
  return platform::MouseState{kAnswerX, kAnswerY, pressed_ ? 1 : 0};
}

std::string FuzzHost::PollKey(const platform::Display& /*display*/) { return ""; }

void FuzzHost::WaitRefreshes(const platform::Display& /*display*/, int /*n*/, int /*hertz*/) {}

void FuzzHost::SetPointerVisible(bool /*visible*/) {}

void FuzzHost::AllowEndOfInput() {}

}  // namespace brixo::fuzz
