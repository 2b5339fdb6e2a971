// Start-up, the run of the main loop, and shutdown.
#pragma once

#include "state/editor.h"

namespace brixo {

// Gives the register its start values in the order start-up assigns them.
void AssignStartValues(Editor& ed);
// From program entry to the first pass of the main loop.
void Startup(Editor& ed);
// The same, with `open_pack` (1..200, a pack the caller has seen in the
// current directory): the pack search starts just below that number, so File
// Num stops on it and that pack is loaded; 0 searches from the lowest number.
void Startup(Editor& ed, int open_pack);
// After the main loop: releases the store and leaves through FatalExit.
[[noreturn]] void Shutdown(Editor& ed);
// Start-up, main loop, shutdown; returns the exit status.
int RunEditor(Editor& ed);
// The same, starting with `open_pack` as Startup does.
int RunEditor(Editor& ed, int open_pack);

}  // namespace brixo
