// The input side of a fuzzed editor: no window, no keys, and a pointer that
// answers every dialog a file reader opens, so a reader always runs to its end.
#pragma once

#include <string>

#include "platform/host.h"

namespace brixo::fuzz {

// Mouse polls alternate between no button and the left button alone at one
// point, (560, 100): inside the "yes" zone of a question and inside a message
// box, so a message is dismissed and a question answered yes after the
// release the dialog waits for. Key polls find no key; time does not pass.
class FuzzHost : public platform::Host {
 public:
  static constexpr int kAnswerX = 560;
  static constexpr int kAnswerY = 100;

  platform::MouseState PollMouse(const platform::Display& display,
                                 const platform::MouseState& current) override;
  std::string PollKey(const platform::Display& display) override;
  void WaitRefreshes(const platform::Display& display, int n, int hertz) override;
  void SetPointerVisible(bool visible) override;
  void AllowEndOfInput() override;

 private:
  bool pressed_ = false;  // the state the last poll returned
};

}  // namespace brixo::fuzz
