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

// Reads at most one key and returns its KeyCode: a character gives its
// code, an extended key minus its scan code. Esc asks to quit, and so does
// closing the window; the undo and redo keys act too.
std::optional<int> ReadKey(Editor& ed) {
  const std::string key = ed.kit.InKey();
  const bool close = ed.kit.TakeCloseRequest();
  std::optional<int> key_code;
  if (!key.empty()) {
    key_code = KeyCodeOf(key);
    if (key == platform::kUndoKey) UndoStep(ed);
    if (key == platform::kRedoKey) RedoStep(ed);
  }
  if (close || key_code == platform::kEsc) QuitCommand(ed);
  return key_code;
}

// Left button alone: grid, swatches, colour zones, then the panel buttons;
// the first region holding the pointer is handled. Returns the button hit.
std::optional<PanelButton> LeftButtonBranch(Editor& ed) {
  ed.kit.MouseHide();
  const int x = ed.input.MouseX;
  const int y = ed.input.MouseY;
  if (OnEditGrid(ed, x, y)) {
    ContinueStroke(ed, 1);
    PaintCell(ed, x, y);
    return std::nullopt;
  }
  if (InSwatchPanel(ed, x, y)) {
    // A pointer on a line shared by two swatches selects nothing.
    if (SwatchAt(ed, x, y) >= 0) SelectSwatch(ed, x, y);
    return std::nullopt;
  }
  if (const int zone = ColourZoneAt(ed, x, y); zone != 0) {
    BeginChange(ed);
    StepColourLevel(ed, zone, Step::kUp);
    EndChange(ed);
    return std::nullopt;
  }
  const std::optional<PanelButton> button = ButtonAt(ed, x, y, MouseButton::kLeft);
  if (button) RunLeftClick(ed, *button);
  return button;
}

// Right button alone: erase on the grid, lower a level, or the right-click
// entry of a button in the upper part of the panel. The swatches ignore it.
// Returns the button hit.
std::optional<PanelButton> RightButtonBranch(Editor& ed) {
  ed.kit.MouseHide();
  const int x = ed.input.MouseX;
  const int y = ed.input.MouseY;
  if (OnEditGrid(ed, x, y)) {
    ContinueStroke(ed, 2);
    EraseCell(ed, x, y);
    return std::nullopt;
  }
  if (const int zone = ColourZoneAt(ed, x, y); zone != 0) {
    BeginChange(ed);
    StepColourLevel(ed, zone, Step::kDown);
    EndChange(ed);
    return std::nullopt;
  }
  const std::optional<PanelButton> button = ButtonAt(ed, x, y, MouseButton::kRight);
  if (button) RunRightClick(ed, *button);
  return button;
}

}  // namespace

PassInput MainLoopPass(Editor& ed) {
  PassInput pass;
  ReadMouse(ed);
  pass.key_code = ReadKey(ed);
  // Each test reads the pointer record as the steps before it left it.
  if (ed.input.MouseButtons == 1) pass.button = LeftButtonBranch(ed);
  if (ed.input.MouseButtons == 2) pass.button = RightButtonBranch(ed);
  if (ed.input.MouseButtons == 0) ed.kit.MouseShow();
  EndPass(ed);
  return pass;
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
