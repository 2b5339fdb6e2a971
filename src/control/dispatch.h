// The panel buttons' commands as the main loop runs them: the dispatch table
// with its highlighted labels, and the five counter buttons.
#pragma once

#include <string_view>

#include "state/editor.h"

namespace brixo {

// The label a button shows pressed while its command runs, at PreviewOrigin
// plus (dx, dy); an empty text means the loop draws no highlight.
struct ButtonHighlight {
  std::string_view text;
  int dx = 0;
  int dy = 0;
};

// The highlight of a button (the same for both mouse buttons).
ButtonHighlight HighlightOf(PanelButton button);

// Runs the left-click entry of a button, its highlight around it.
void RunLeftClick(Editor& ed, PanelButton button);
// Runs the right-click entry of a button of the upper panel (Load..LoadFme),
// if it has one.
void RunRightClick(Editor& ed, PanelButton button);

// Steps the counter of the Insert, AnimStart, AnimEnd, Delay or Loop button by
// one with its wrap-around (up for the left button), draws the new value in
// its number field and waits for the buttons to be released. The highlight
// is the caller's.
void StepCounter(Editor& ed, PanelButton button, bool up);

}  // namespace brixo
