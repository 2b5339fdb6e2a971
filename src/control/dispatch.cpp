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
#include "screen/dialogs.h"
#include "screen/geometry.h"
#include "screen/panel.h"
#include "store/frame_store.h"
#include "transform/transforms.h"

namespace brixo {

namespace {

// Highlight texts and their offsets from PreviewOrigin, by button; an empty
// highlight for the buttons whose command draws none.
struct HighlightRow {
  // Holds the row to its place in the table; lookups go by position and read just the highlight.
  PanelButton button;
  ButtonHighlight highlight;
};

// Each offset is added to PreviewOrigin: with the start value (538, 77), Load's (13, -47) puts its
// label at (551, 30). An empty {} row still has to be there, since a button's slot is its index
// into the table.
constexpr std::array<HighlightRow, kPanelButtons> kHighlights = {{
    {PanelButton::Load, {"Load", 13, -47}},
    {PanelButton::Save, {"Save", 61, -47}},
    {PanelButton::New, {" New", -35, -47}},
    {PanelButton::Title, {}},
    {PanelButton::FileNum, {"File Num", -35, -17}},
    {PanelButton::Eras, {"Eras", -35, -2}},
    {PanelButton::FClr, {"FClr", -35, 13}},
    {PanelButton::Grid, {}},  // Grid shows its state instead
    {PanelButton::Prev, {}},
    {PanelButton::AnPr, {}},
    {PanelButton::Pal, {"PAL ", -35, 73}},
    {PanelButton::Quit, {"Quit", -35, 88}},
    {PanelButton::Frame, {"   Frame", -35, 103}},
    {PanelButton::Insert, {"   Insert", -35, 118}},
    {PanelButton::InsertFrame, {"  Insert Frame   ", -35, 133}},
    {PanelButton::Animate, {"     Animate     ", -35, 148}},
    {PanelButton::AnimStart, {}},
    {PanelButton::AnimEnd, {}},
    {PanelButton::Delay, {"   Delay", -35, 178}},
    {PanelButton::Loop, {"   Loop", -35, 193}},
    {PanelButton::ExtractFme, {" Extract to .FME ", -35, 208}},
    {PanelButton::EntryLine, {}},
    {PanelButton::LoadFme, {"Load FME to Frame", -35, 238}},
    {PanelButton::LSM, {"LSM", 5, 253}},
    {PanelButton::UDM, {"UDM", 37, 253}},
    {PanelButton::CCW, {"CCW", 69, 253}},
    {PanelButton::RSM, {"RSM", 5, 268}},
    {PanelButton::RLM, {"RLM", 37, 268}},
    {PanelButton::CW, {"CW", 69, 268}},
    {PanelButton::D, {"D", 93, 268}},
    {PanelButton::Unset, {}},
}};
// HighlightOf indexes by slot without comparing buttons, so a row out of place would put another
// button's label on the screen. This stops the build instead.
static_assert(InButtonOrder(kHighlights));

// A counter's range and where its number field lies.
struct CounterRange {
  // Both bounds are values the counter can hold; StepCounter wraps once it steps past either.
  int low = 0;
  int high = 0;
  bool at_x2 = false;  // number drawn at x2, y1 of the button; else at x1, y1
};

// Must name the same buttons as IsCounter and CounterValue. The default range 0..0 is for
// non-counters, which StepCounter turns away before asking.
CounterRange CounterOf(PanelButton button) {
  switch (button) {
    case PanelButton::Insert:
      return {1, 32, true};
    case PanelButton::AnimStart:
      return {1, 32, false};
    case PanelButton::AnimEnd:
      return {1, 32, false};
    case PanelButton::Delay:
      return {0, 20, true};
    case PanelButton::Loop:
      return {1, 50, true};
    default:
      return {};
  }
}

// Returns a reference into the editor's state, so StepCounter writes the new value straight back
// through it. Loop has no case of its own: a counter added to IsCounter but not here would step
// AnimLoops.
std::int16_t& CounterValue(Editor& ed, PanelButton button) {
  switch (button) {
    case PanelButton::Insert:
      return ed.store.InsertTarget;
    case PanelButton::AnimStart:
      return ed.anim.AnimStart;
    case PanelButton::AnimEnd:
      return ed.anim.AnimEnd;
    case PanelButton::Delay:
      return ed.anim.AnimDelay;
    default:
      return ed.anim.AnimLoops;
  }
}

// Relies on the seven transform buttons lying together in PanelButton, from LSM to D.
bool IsTransform(PanelButton button) {
  return button >= PanelButton::LSM && button <= PanelButton::D;
}

// The commands that may change the work, each recorded as one undo step.
bool ChangesWork(PanelButton button) {
  // A button missing here runs without BeginChange and EndChange around it, as Frame, FClr and the
  // counters do.
  constexpr std::array kChanging = {PanelButton::Load,   PanelButton::Save,        PanelButton::New,
                                    PanelButton::Eras,   PanelButton::InsertFrame, PanelButton::Pal,
                                    PanelButton::LoadFme};
  return IsTransform(button) ||
         std::find(kChanging.begin(), kChanging.end(), button) != kChanging.end();
}

// AnimStart, AnimEnd, Delay and Loop are neighbours in the enum; Insert stands earlier, ahead of
// InsertFrame and Animate, and so is tested by itself.
bool IsCounter(PanelButton button) {
  return button == PanelButton::Insert ||
         (button >= PanelButton::AnimStart && button <= PanelButton::Loop);
}

void RunTransform(Editor& ed, PanelButton button) {
  // Must follow the enum's order from LSM to D, because the index is the distance from LSM: CW
  // lies five slots after it and gets kOrder[5]. The caller has to pass a transform button, as the
  // index is not checked.
  constexpr std::array<Transform, 7> kOrder = {Transform::LSM, Transform::UDM, Transform::CCW,
                                               Transform::RSM, Transform::RLM, Transform::CW,
                                               Transform::D};
  ApplyTransform(ed, kOrder[SlotOf(button) - SlotOf(PanelButton::LSM)]);
}

// The left-click entry of a button, without its highlight.
void LeftAction(Editor& ed, PanelButton button) {
  // Quit has no case because RunLeftClick handles it before coming here.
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
      FileNumCommand(ed, false);  // upwards: StepDown 0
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
      // The flag has to be set before SaveFrame, as PreviewFrame expects a save made with it. The
      // save itself must come first too: ReturnToEditor refills the grid from the store, so cells
      // painted since the last save would otherwise be lost.
      ed.store.KeepGridAfterSave = 1;
      SaveFrame(ed);
      PreviewFrame(ed);
      break;
    case PanelButton::AnPr:
      // The same order as for Prev, and for the same reason: the editor screen is rebuilt from the
      // store after the playback.
      ed.store.KeepGridAfterSave = 1;
      SaveFrame(ed);
      PreviewAnimation(ed);
      break;
    case PanelButton::Pal:
      PalCommand(ed);
      break;
    case PanelButton::Frame:
      FrameCommand(ed, false);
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
      StepCounter(ed, button, true);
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

// The texts are string literals, so the returned view stays valid for the whole run. QuitCommand
// in the main loop uses this lookup as well.
ButtonHighlight HighlightOf(PanelButton button) { return kHighlights[SlotOf(button)].highlight; }

// Both mouse buttons come through here, differing just in `up`. Any button that is not a counter
// is ignored, which keeps the fallback cases of CounterOf and CounterValue out of reach.
void StepCounter(Editor& ed, PanelButton button, bool up) {
  if (!IsCounter(button)) return;
  const CounterRange range = CounterOf(button);
  std::int16_t& value = CounterValue(ed, button);
  // Worked out in int, so a step past the range is seen and wrapped before the value is narrowed
  // to 16 bits.
  int next = value + (up ? 1 : -1);
  // Insert at 32 stepped up gives 33 and wraps to 1; Delay at 0 stepped down gives -1 and wraps to
  // 20.
  if (next > range.high) next = range.low;
  if (next < range.low) next = range.high;
  value = static_cast<std::int16_t>(next);
  const Rect& r = ButtonRect(ed, button);
  DrawPanelText(ed, PlainNumberTrailing(value), range.at_x2 ? r.x2 : r.x1, r.y1);
  // Without this wait the main loop would find the button still down on its next pass and step
  // again, so one click would count several times.
  WaitButtonRelease(ed);
}

// Nests the work as label pressed, change opened, command, change closed, label released. Commands
// that are no undo step skip the middle pair.
void RunLeftClick(Editor& ed, PanelButton button) {
  // Leaving here keeps the label from being drawn a second time around QuitCommand.
  if (button == PanelButton::Quit) {
    QuitCommand(ed);  // Quit draws its own highlight, as Esc runs it too
    return;
  }
  const ButtonHighlight h = HighlightOf(button);
  if (!h.text.empty()) DrawLabel(ed, h.text, h.dx, h.dy, true);
  if (ChangesWork(button)) BeginChange(ed);
  LeftAction(ed, button);
  // ChangesWork depends on the button alone, so it answers as it did before the command and each
  // BeginChange gets its EndChange.
  if (ChangesWork(button)) EndChange(ed);
  if (!h.text.empty()) DrawLabel(ed, h.text, h.dx, h.dy, false);
}

// Opens no undo step, since none of the buttons with a right-click entry is listed in ChangesWork.
void RunRightClick(Editor& ed, PanelButton button) {
  const bool has_entry =
      button == PanelButton::FileNum || button == PanelButton::Frame || IsCounter(button);
  // Returns before any drawing, so a button without a right-click entry does not show its label
  // pressed.
  if (!has_entry) return;
  const ButtonHighlight h = HighlightOf(button);
  if (!h.text.empty()) DrawLabel(ed, h.text, h.dx, h.dy, true);
  if (button == PanelButton::FileNum) {
    FileNumCommand(ed, true);  // downwards: StepDown 1
  } else if (button == PanelButton::Frame) {
    FrameCommand(ed, true);
  } else {
    // The test at the top leaves just the counters for this branch. AnimStart and AnimEnd have
    // empty highlights and step without a label.
    StepCounter(ed, button, false);
  }
  if (!h.text.empty()) DrawLabel(ed, h.text, h.dx, h.dy, false);
}

}  // namespace brixo
