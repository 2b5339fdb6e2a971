// An editor taken through the real start-up in a fresh directory, ready for
// main loop passes driven by a script.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "control/main_loop.h"
#include "platform/machine_profile.h"
#include "state/editor.h"
#include "support/rig.h"

namespace brixo::test {

// The default machine with plenty of free disk space, so that no run prints
// the low-space warning whatever the real drive holds.
platform::MachineProfile QuietMachine();

class StartedEditor {
 public:
  // Runs Startup with `script` as the input; the script's first event should
  // be a mouse event, since start-up's key polls eat keys at its head.
  explicit StartedEditor(std::string_view script,
                         platform::MachineProfile profile = QuietMachine());

  Editor& ed() { return *rig_->ed; }
  platform::Kit& kit() { return *rig_->kit; }
  Rig& rig() { return *rig_; }
  const TempDir& dir() const { return dir_; }

  // Runs the main loop; true when it ended by Quit, false when the script
  // ran out.
  bool RunToEnd();
  // One pass of the main loop; the key it read and the button it hit.
  PassInput Pass();
  // Passes one by one, as the main loop runs them, until Quit or the end of
  // the script; what each pass that came to its end read and hit, in order.
  std::vector<PassInput> PassesToEnd();

  // The screen as it stands.
  std::vector<std::uint8_t> Screen() const;
  int Pixel(int x, int y) const { return rig_->kit->GetPoint(x, y); }
  // True when every pixel of the rectangle has `colour`.
  bool AllOf(int colour, int x1, int y1, int x2, int y2) const;
  // True when some pixel of the rectangle has `colour`.
  bool AnyOf(int colour, int x1, int y1, int x2, int y2) const;

 private:
  TempDir dir_;
  std::unique_ptr<Rig> rig_;
};

}  // namespace brixo::test
