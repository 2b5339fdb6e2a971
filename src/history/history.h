// Undo and redo of the user's work. A step is one change as the user sees
// it: a stroke from press to release, a level step, or one of the commands
// that change the work (Eras, Insert Frame, the transforms, Load, New, Load
// FME, PAL, the title edit of Save). A step keeps only the bytes of the work
// image it changed and the panel fields it redrew; undo and redo swap them
// with the live work, so the screen and the work are as on the other side.
#pragma once

#include <cstddef>

#include "state/editor.h"

namespace brixo {

// The bound of the history: at most this many steps, and the bytes every
// kept step holds at most this many; the oldest steps go first.
inline constexpr std::size_t kHistorySteps = 1000;
inline constexpr std::size_t kHistoryBytes = std::size_t{64} << 20;

// Begins recording a change: a command that may change the work is about
// to run (a stroke being recorded ends first).
void BeginChange(Editor& ed);
// Ends the change begun: when the work changed, it becomes the newest step
// and the steps to redo are dropped; the recovery file follows.
void EndChange(Editor& ed);

// A main-loop pass paints (buttons 1) or erases (buttons 2) on the grid:
// begins a stroke, or goes on with the one being recorded.
void ContinueStroke(Editor& ed, int buttons);
// The end of a main-loop pass: a stroke this pass did not go on with ends,
// and a pack written whole since removes the recovery file.
void EndPass(Editor& ed);
// The run ends in the middle of a pass (input closed for good): a stroke
// being recorded ends there, so that it is work like any other.
void EndRun(Editor& ed);

// Takes back the newest step, or redoes the latest step undone; nothing
// when there is none. The work, the screen and the recovery file follow.
void UndoStep(Editor& ed);
void RedoStep(Editor& ed);

}  // namespace brixo
