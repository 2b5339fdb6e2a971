// The modal interactions: yes/no question, two-line message, single-line
// text entry and the wait for the buttons to be released.
#pragma once

#include "state/editor.h"

namespace brixo {

// MouseStatus into the pointer record.
void ReadMouse(Editor& ed);

// ConfirmQuestion in, ConfirmAnswer out (1 yes).
void ConfirmDialog(Editor& ed);
// MessageLine1 and MessageLine2 in; returns when the box is clicked.
void MessageDialog(Editor& ed);
// Entry settings and EntryText in; EntryText and ConfirmAnswer out.
void EnterText(Editor& ed);
// Returns when no mouse button is down.
void WaitButtonRelease(Editor& ed);

}  // namespace brixo
