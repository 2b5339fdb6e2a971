// The one event loop: polls, hit-tests and dispatches to the commands.
#pragma once

#include "state/editor.h"

namespace brixo {

// One pass of the loop.
void MainLoopPass(Editor& ed);
// Passes until QuitRequested.
void MainLoop(Editor& ed);
void QuitCommand(Editor& ed);

}  // namespace brixo
