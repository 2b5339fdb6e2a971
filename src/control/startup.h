// Start-up, the run of the main loop, and shutdown.
#pragma once

#include "state/editor.h"

namespace brixo {

// Gives the register its start values in the order start-up assigns them.
void AssignStartValues(Editor& ed);
// From program entry to the first pass of the main loop.
void Startup(Editor& ed);
// After the main loop: releases the store and leaves through FatalExit.
[[noreturn]] void Shutdown(Editor& ed);
// Start-up, main loop, shutdown; returns the exit status.
int RunEditor(Editor& ed);

}  // namespace brixo
