/*
 * Builds an editor, takes it through start-up and drives its main loop from a script until Quit or
 * the script's end. The end of the script arrives as an InputClosed exception, caught where
 * several passes run but not by a single Pass, which lets it through.
 */
#include "control/started_editor.h"

#include <gtest/gtest.h>

#include "control/main_loop.h"
#include "control/startup.h"

namespace brixo::test {

platform::MachineProfile QuietMachine() {
  platform::MachineProfile profile;
  profile.disk_bytes = 10'000'000'000ULL;
  return profile;
}

StartedEditor::StartedEditor(std::string_view script, platform::MachineProfile profile)
    : rig_(std::make_unique<Rig>(script, std::move(profile))) {
  try {
    Startup(*rig_->ed);
  } catch (const platform::ProgramExit& exit) {
    // Marks the test failed but does not stop it; the test body still runs on the half-started
    // editor.
    ADD_FAILURE() << "start-up ended the program with status " << exit.status << ":\n"
                  << rig_->Console();
  }
}

bool StartedEditor::RunToEnd() {
  try {
    MainLoop(ed());
    return true;
  } catch (const platform::InputClosed&) {
    return false;
  }
}

PassInput StartedEditor::Pass() { return MainLoopPass(ed()); }

std::vector<PassInput> StartedEditor::PassesToEnd() {
  std::vector<PassInput> passes;
  try {
    do {
      // A pass cut off by InputClosed throws before push_back, so it leaves no entry.
      passes.push_back(MainLoopPass(ed()));
    } while (ed().program.QuitRequested != 1);
  } catch (const platform::InputClosed&) {
  }
  return passes;
}

std::vector<std::uint8_t> StartedEditor::Screen() const {
  const auto pixels = rig_->kit->display().pixels();
  return {pixels.begin(), pixels.end()};
}

// Both corners are inclusive; with x2 < x1 nothing is checked and the result is true.
bool StartedEditor::AllOf(int colour, int x1, int y1, int x2, int y2) const {
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      if (Pixel(x, y) != colour) return false;
    }
  }
  return true;
}

bool StartedEditor::AnyOf(int colour, int x1, int y1, int x2, int y2) const {
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      if (Pixel(x, y) == colour) return true;
    }
  }
  return false;
}

}  // namespace brixo::test
