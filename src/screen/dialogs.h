// The modal interactions: yes/no question, two-line message, single-line
// text entry and the wait for the buttons to be released.
#pragma once

#include <string>
#include <string_view>

#include "state/editor.h"

namespace brixo {

// The key code of a key read: a one-character key gives its character code,
// an extended key ("\0" + scan code) minus its scan code, no key 0.
int KeyCodeOf(std::string_view key);

// MouseStatus into the pointer record.
void ReadMouse(Editor& ed);

// How a yes/no question ended: Y, N, or the window was closed while it was
// open. A caller for which No starts an action treats kClosed as a cancel.
enum class Answer { kYes, kNo, kClosed };

// Asks `question` (8 characters, between Y and N) under `heading` (12
// characters): draws the box over the top of the preview, waits for the
// buttons to be released, then for a left click on Y or N, and restores the
// screen under the box. Returns with the pointer hidden.
Answer ConfirmDialog(Editor& ed, std::string_view question,
                     std::string_view heading = "ARE YOU SURE");
// Shows the two message lines (up to 12 characters each) in the box; returns
// when the box is clicked with the left button, with the screen under the
// box restored and the pointer hidden.
void MessageDialog(Editor& ed, std::string_view line1, std::string_view line2);
// A single-line entry field: its top left pixel, its length in characters
// and its colours.
struct EntryField {
  int x = 0;
  int y = 0;
  int length = 0;
  int foreground = 0;
  int background = 0;
};

// How an entry ended: the text, and whether Enter accepted it (trailing
// blanks removed) or Esc cancelled it (padded to the field's length).
struct Entry {
  std::string text;
  bool accepted = false;
};

// Entry of at most `field.length` characters starting from `start`. Overtyping single-line entry
// from the keyboard alone; it never polls the mouse nor shows or hides the pointer. The field stays
// drawn.
Entry EnterText(Editor& ed, const EntryField& field, std::string_view start);
// Returns when no mouse button is down.
void WaitButtonRelease(Editor& ed);

}  // namespace brixo
