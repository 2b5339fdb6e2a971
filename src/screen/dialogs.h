// The modal interactions: yes/no question, two-line message, single-line
// text entry and the wait for the buttons to be released.
#pragma once

#include <string_view>

#include "state/editor.h"

namespace brixo {

// The key code of a key read: a one-character key gives its character code,
// an extended key ("\0" + scan code) minus its scan code, no key 0.
int KeyCodeOf(std::string_view key);

// MouseStatus into the pointer record.
void ReadMouse(Editor& ed);

// ConfirmQuestion in, ConfirmAnswer out (1 yes). Draws the box over the top
// of the preview, waits for the buttons to be released, then for a left click
// on Y or N, and restores the screen under the box. Returns with the pointer
// hidden.
void ConfirmDialog(Editor& ed);
// ConfirmDialog with another 12-character first line than "ARE YOU SURE".
void ConfirmDialogWithHeading(Editor& ed, std::string_view heading);
// MessageLine1 and MessageLine2 in; returns when the box is clicked with the
// left button, with the screen under the box restored and the pointer hidden.
void MessageDialog(Editor& ed);
// Entry settings and EntryText in; EntryText and ConfirmAnswer out (1 Enter,
// 0 Esc). Overtyping single-line entry from the keyboard alone; it never
// polls the mouse nor shows or hides the pointer. The field stays drawn.
void EnterText(Editor& ed);
// Returns when no mouse button is down.
void WaitButtonRelease(Editor& ed);

}  // namespace brixo
