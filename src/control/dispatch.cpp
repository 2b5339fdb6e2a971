// The panel buttons' commands as the main loop runs them.
#include "control/dispatch.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "anim/playback.h"
#include "anim/preview.h"
#include "control/main_loop.h"
#include "edit/colour.h"
#include "edit/grid.h"
#include "files/fme_file.h"
#include "files/pack_commands.h"
#include "files/pal_file.h"
#include "history/history.h"
#include "screen/buttons.h"
#include "screen/dialogs.h"
#include "screen/geometry.h"
#include "screen/panel.h"
#include "store/frame_store.h"
#include "transform/transforms.h"

namespace brixo {

namespace {

// Relies on the enum placing the transform buttons in one unbroken run from LSM to D. A button
// inserted into that run would count as a transform, both here and in ChangesWork.
bool IsTransform(PanelButton button) {
  return button >= PanelButton::LSM && button <= PanelButton::D;
}

// The commands that may change the work, each recorded as one undo step.
bool ChangesWork(PanelButton button) {
  // Frame, FileNum and the counters are absent, so stepping them records no undo step. InsertFrame
  // is the command; Insert is only a counter.
  constexpr std::array kChanging = {PanelButton::Load,   PanelButton::Save,        PanelButton::New,
                                    PanelButton::Eras,   PanelButton::InsertFrame, PanelButton::Pal,
                                    PanelButton::LoadFme};
  return IsTransform(button) ||
         std::find(kChanging.begin(), kChanging.end(), button) != kChanging.end();
}

// Requires a button for which IsTransform holds, as the table index is not checked.
void RunTransform(Editor& ed, PanelButton button) {
  // Must list the transforms in the order of their buttons' slots, because the distance from LSM
  // is the index: CCW, two slots after LSM, picks kOrder[2].
  constexpr std::array<Transform, 7> kOrder = {Transform::LSM, Transform::UDM, Transform::CCW,
                                               Transform::RSM, Transform::RLM, Transform::CW,
                                               Transform::D};
  ApplyTransform(ed, kOrder[SlotOf(button) - SlotOf(PanelButton::LSM)]);
}

// The left-click entry of a button, without its highlight.
void LeftAction(Editor& ed, PanelButton button) {
  switch (button) {
    case PanelButton::Load:
      LoadCommand(ed);
      break;
    case PanelButton::Save:
      SaveCommand(ed);
      break;
    case PanelButton::New:
      NewCommand(ed);
      break;
    case PanelButton::FileNum:
      FileNumCommand(ed, Step::kUp);
      break;
    case PanelButton::Eras:
      EraseCommand(ed);
      break;
    case PanelButton::FClr:
      PickColourFromGrid(ed);
      break;
    case PanelButton::Grid:
      GridCommand(ed);
      break;
    case PanelButton::Prev:
      // ReturnToEditor reloads the grid from the store, so edits not saved first would be lost.
      SaveFrame(ed, AfterSave::kKeepGrid);
      PreviewFrame(ed);
      break;
    case PanelButton::AnPr:
      // The playback starts by clearing the frame and shows only stored pictures, so the current
      // edits have to be in the store before it.
      SaveFrame(ed, AfterSave::kKeepGrid);
      PreviewAnimation(ed);
      break;
    case PanelButton::Pal:
      PalCommand(ed);
      break;
    case PanelButton::Frame:
      FrameCommand(ed, Step::kUp);
      break;
    case PanelButton::InsertFrame:
      InsertFrameCommand(ed);
      break;
    case PanelButton::Animate:
      // Saves the frame (blanking the grid), plays the range, loads slot
      // AnimEnd; it does not wait for the release, so a held button replays.
      AnimateCommand(ed);
      break;
    case PanelButton::ExtractFme:
      ExtractFmeCommand(ed);
      break;
    case PanelButton::LoadFme:
      LoadFmeCommand(ed);
      break;
    case PanelButton::Insert:
    case PanelButton::AnimStart:
    case PanelButton::AnimEnd:
    case PanelButton::Delay:
    case PanelButton::Loop:
      StepCounter(ed, button, Step::kUp);
      break;
    case PanelButton::LSM:
    case PanelButton::UDM:
    case PanelButton::CCW:
    case PanelButton::RSM:
    case PanelButton::RLM:
    case PanelButton::CW:
    case PanelButton::D:
      RunTransform(ed, button);
      break;
    default:
      break;  // the title field, the entry line and Unset do nothing
  }
}

}  // namespace

// Moves a counter by one and wraps at both ends of its range; a button without a counter is
// ignored.
void StepCounter(Editor& ed, PanelButton button, Step step) {
  const CounterField* counter = CounterOf(button);
  if (counter == nullptr) return;
  std::int16_t& value = counter->value(ed);
  int next = value + (step == Step::kUp ? 1 : -1);
  // With a range of 1 to 32, for example, up from 32 gives 33 and wraps to 1, while down from 1
  // gives 0 and wraps to 32.
  if (next > counter->high) next = counter->low;
  if (next < counter->low) next = counter->high;
  // Writes through the reference into the editor's state, which must precede the redraw of the
  // field.
  value = static_cast<std::int16_t>(next);
  DrawCounterField(ed, button, NumberEnd::kBlank);
  // Keeps a held button from stepping again, so one click is one step.
  WaitButtonRelease(ed);
}

void RunLeftClick(Editor& ed, PanelButton button) {
  if (button == PanelButton::Quit) {
    QuitCommand(ed);  // Quit draws its own highlight, as Esc runs it too
    return;
  }
  DrawButtonLabel(ed, button, TextLook::kPressed);
  // ChangesWork depends on the button alone, so this call and the one after the action agree and
  // every BeginChange gets its EndChange.
  if (ChangesWork(button)) BeginChange(ed);
  LeftAction(ed, button);
  if (ChangesWork(button)) EndChange(ed);
  DrawButtonLabel(ed, button, TextLook::kNormal);
}

void RunRightClick(Editor& ed, PanelButton button) {
  const bool has_entry = button == PanelButton::FileNum || button == PanelButton::Frame ||
                         CounterOf(button) != nullptr;
  // Leaves before any drawing, so a button with no right-click action does not flash its pressed
  // label.
  if (!has_entry) return;
  DrawButtonLabel(ed, button, TextLook::kPressed);
  if (button == PanelButton::FileNum) {
    FileNumCommand(ed, Step::kDown);
  } else if (button == PanelButton::Frame) {
    FrameCommand(ed, Step::kDown);
  } else {
    StepCounter(ed, button, Step::kDown);
  }
  DrawButtonLabel(ed, button, TextLook::kNormal);
}

}  // namespace brixo
