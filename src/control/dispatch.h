// The panel buttons' commands as the main loop runs them: the dispatch table
// with its highlighted labels, and the five counter buttons.
#pragma once

#include <string_view>

#include "state/editor.h"

namespace brixo {

// Runs the left-click entry of a button, its highlight around it.
void RunLeftClick(Editor& ed, PanelButton button);
// Runs the right-click entry of a button of the upper panel (Load..LoadFme),
// if it has one.
void RunRightClick(Editor& ed, PanelButton button);

// Steps the counter of the Insert, AnimStart, AnimEnd, Delay or Loop button by
// one with its wrap-around, draws the new value in
// its number field and waits for the buttons to be released. The highlight
// is the caller's.
void StepCounter(Editor& ed, PanelButton button, Step step);

}  // namespace brixo
