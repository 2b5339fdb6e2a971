// The one event loop: polls, hit-tests and dispatches to the commands.
#pragma once

#include <optional>

#include "state/editor.h"

namespace brixo {

// What one pass read and hit: the KeyCode of the key it read, and the panel
// button (ButtonIndex is its SlotOf) whose command a click ran.
struct PassInput {
  std::optional<int> key_code;
  std::optional<PanelButton> button;
};

// One pass of the loop: one pointer poll, at most one key, at most one left
// and one right button action, and the pointer shown when no button is down.
// Returns the key and the button of the pass.
PassInput MainLoopPass(Editor& ed);
// Passes until QuitRequested is 1 at the end of a pass.
void MainLoop(Editor& ed);
// Quit (Esc or the Quit button): asks "  Quit  " with the label pressed; a yes sets
// QuitRequested, and the loop ends after the current pass.
void QuitCommand(Editor& ed);

}  // namespace brixo
