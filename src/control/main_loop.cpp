// The one event loop: polls, hit-tests and dispatches to the commands.
#include "control/main_loop.h"

#include <optional>
#include <string>

#include "control/dispatch.h"
#include "edit/colour.h"
#include "edit/grid.h"
#include "history/history.h"
#include "platform/keys.h"
#include "screen/buttons.h"
#include "screen/dialogs.h"
#include "screen/geometry.h"
#include "screen/panel.h"

namespace brixo {

namespace {

// Reads at most one key: a character gives its code, an extended key minus
// its scan code. Esc asks to quit, and so does closing the window; the undo
// and redo keys act too.
void ReadKey(Editor& ed) {
  const std::string key = ed.kit.InKey();
  const bool close = ed.kit.TakeCloseRequest();
  if (!key.empty()) {
    ed.input.KeyCode = static_cast<std::int16_t>(KeyCodeOf(key));
    if (key == platform::kUndoKey) UndoStep(ed);
    if (key == platform::kRedoKey) RedoStep(ed);
  }
  if (close || (!key.empty() && ed.input.KeyCode == platform::kEsc)) QuitCommand(ed);
}

// Left button alone: grid, swatches, colour zones, then the panel buttons;
// the first region holding the pointer is handled.
void LeftButtonBranch(Editor& ed) {
  ed.kit.MouseHide();
  const int x = ed.input.MouseX;
  const int y = ed.input.MouseY;
  if (OnEditGrid(ed, x, y)) {
    ContinueStroke(ed, 1);
    PaintCell(ed);
    return;
  }
  if (InSwatchPanel(ed, x, y)) {
    // A pointer on a line shared by two swatches selects nothing.
    if (SwatchAt(ed, x, y) >= 0) SelectSwatch(ed);
    return;
  }
  if (const int zone = ColourZoneAt(ed, x, y); zone != 0) {
    BeginChange(ed);
    StepColourLevel(ed, zone, Step::kUp);
    EndChange(ed);
    return;
  }
  if (const std::optional<PanelButton> button = ButtonAt(ed, x, y, MouseButton::kLeft)) {
    ed.input.ButtonIndex = static_cast<std::int16_t>(SlotOf(*button));
    RunLeftClick(ed, *button);
  }
}

// Right button alone: erase on the grid, lower a level, or the right-click
// entry of a button in the upper part of the panel. The swatches ignore it.
void RightButtonBranch(Editor& ed) {
  ed.kit.MouseHide();
  const int x = ed.input.MouseX;
  const int y = ed.input.MouseY;
  if (OnEditGrid(ed, x, y)) {
    ContinueStroke(ed, 2);
    EraseCell(ed);
    return;
  }
  if (const int zone = ColourZoneAt(ed, x, y); zone != 0) {
    BeginChange(ed);
    StepColourLevel(ed, zone, Step::kDown);
    EndChange(ed);
    return;
  }
  if (const std::optional<PanelButton> button = ButtonAt(ed, x, y, MouseButton::kRight)) {
    ed.input.ButtonIndex = static_cast<std::int16_t>(SlotOf(*button));
    RunRightClick(ed, *button);
  }
}

}  // namespace

void MainLoopPass(Editor& ed) {
  ReadMouse(ed);
  ReadKey(ed);
  // Each test reads the pointer record as the steps before it left it.
  if (ed.input.MouseButtons == 1) LeftButtonBranch(ed);
  if (ed.input.MouseButtons == 2) RightButtonBranch(ed);
  if (ed.input.MouseButtons == 0) ed.kit.MouseShow();
  EndPass(ed);
}

void MainLoop(Editor& ed) {
  do {
    MainLoopPass(ed);
  } while (ed.program.QuitRequested != 1);
}

void QuitCommand(Editor& ed) {
  DrawButtonLabel(ed, PanelButton::Quit, TextLook::kPressed);
  if (ConfirmDialog(ed, "  Quit  ") == Answer::kYes) ed.program.QuitRequested = 1;
  DrawButtonLabel(ed, PanelButton::Quit, TextLook::kNormal);
}

}  // namespace brixo
