// The panel buttons' commands as the main loop runs them.
#include "control/dispatch.h"

#include <array>
#include <cstdint>

#include "anim/playback.h"
#include "anim/preview.h"
#include "control/main_loop.h"
#include "edit/colour.h"
#include "edit/grid.h"
#include "edit/transforms.h"
#include "files/fme_file.h"
#include "files/pack_commands.h"
#include "files/pal_file.h"
#include "history/history.h"
#include "screen/dialogs.h"
#include "screen/panel.h"
#include "store/frame_store.h"

namespace brixo {

namespace {

constexpr int kButtons = 31;

// Highlight texts and their offsets from PreviewOrigin, by button index.
constexpr std::array<ButtonHighlight, kButtons> kHighlights = {{
    {"Load", 13, -47},                // 0
    {"Save", 61, -47},                // 1
    {" New", -35, -47},               // 2
    {},                               // 3 title field
    {"File Num", -35, -17},           // 4
    {"Eras", -35, -2},                // 5
    {"FClr", -35, 13},                // 6
    {},                               // 7 Grid shows its state instead
    {},                               // 8 Prev
    {},                               // 9 AnPr
    {"PAL ", -35, 73},                // 10
    {"Quit", -35, 88},                // 11
    {"   Frame", -35, 103},           // 12
    {"   Insert", -35, 118},          // 13
    {"  Insert Frame   ", -35, 133},  // 14
    {"     Animate     ", -35, 148},  // 15
    {},                               // 16 AnimStart
    {},                               // 17 AnimEnd
    {"   Delay", -35, 178},           // 18
    {"   Loop", -35, 193},            // 19
    {" Extract to .FME ", -35, 208},  // 20
    {},                               // 21 entry line
    {"Load FME to Frame", -35, 238},  // 22
    {"LSM", 5, 253},                  // 23
    {"UDM", 37, 253},                 // 24
    {"CCW", 69, 253},                 // 25
    {"RSM", 5, 268},                  // 26
    {"RLM", 37, 268},                 // 27
    {"CW", 69, 268},                  // 28
    {"D", 93, 268},                   // 29
    {},                               // 30 never set
}};

// A counter's range and where its number field lies.
struct CounterRange {
  int low = 0;
  int high = 0;
  bool at_x2 = false;  // number drawn at x2, y1 of the button; else at x1, y1
};

CounterRange CounterOf(int button) {
  switch (button) {
    case 13:
      return {1, 32, true};
    case 16:
      return {1, 32, false};
    case 17:
      return {1, 32, false};
    case 18:
      return {0, 20, true};
    case 19:
      return {1, 50, true};
    default:
      return {};
  }
}

std::int16_t& CounterValue(Editor& ed, int button) {
  switch (button) {
    case 13:
      return ed.store.InsertTarget;
    case 16:
      return ed.anim.AnimStart;
    case 17:
      return ed.anim.AnimEnd;
    case 18:
      return ed.anim.AnimDelay;
    default:
      return ed.anim.AnimLoops;
  }
}

// The commands that may change the work, each recorded as one undo step.
bool ChangesWork(int button) {
  return button == 0 || button == 1 || button == 2 || button == 5 || button == 10 || button == 14 ||
         button == 22 || (button >= 23 && button <= 29);
}

bool IsCounter(int button) { return button == 13 || (button >= 16 && button <= 19); }

void RunTransform(Editor& ed, int button) {
  constexpr std::array<Transform, 7> kOrder = {Transform::LSM, Transform::UDM, Transform::CCW,
                                               Transform::RSM, Transform::RLM, Transform::CW,
                                               Transform::D};
  ApplyTransform(ed, kOrder[static_cast<std::size_t>(button - 23)]);
}

// The left-click entry of a button, without its highlight.
void LeftAction(Editor& ed, int button) {
  switch (button) {
    case 0:
      LoadCommand(ed);
      break;
    case 1:
      SaveCommand(ed);
      break;
    case 2:
      NewCommand(ed);
      break;
    case 4:
      FileNumCommand(ed, false);  // upwards: StepDown 0
      break;
    case 5:
      EraseCommand(ed);
      break;
    case 6:
      PickColourFromGrid(ed);
      break;
    case 7:
      GridCommand(ed);
      break;
    case 8:
      ed.store.KeepGridAfterSave = 1;
      SaveFrame(ed);
      PreviewFrame(ed);
      break;
    case 9:
      ed.store.KeepGridAfterSave = 1;
      SaveFrame(ed);
      PreviewAnimation(ed);
      break;
    case 10:
      PalCommand(ed);
      break;
    case 12:
      FrameCommand(ed, false);
      break;
    case 14:
      InsertFrameCommand(ed);
      break;
    case 15:
      // Saves the frame (blanking the grid), plays the range, loads slot
      // AnimEnd; it does not wait for the release, so a held button replays.
      AnimateCommand(ed);
      break;
    case 20:
      ExtractFmeCommand(ed);
      break;
    case 22:
      LoadFmeCommand(ed);
      break;
    case 13:
    case 16:
    case 17:
    case 18:
    case 19:
      StepCounter(ed, button, true);
      break;
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 29:
      RunTransform(ed, button);
      break;
    default:
      break;  // 3 (title field), 21 (entry line) and 30 do nothing
  }
}

}  // namespace

ButtonHighlight HighlightOf(int button) {
  if (button < 0 || button >= kButtons) return {};
  return kHighlights[static_cast<std::size_t>(button)];
}

void StepCounter(Editor& ed, int button, bool up) {
  if (!IsCounter(button)) return;
  const CounterRange range = CounterOf(button);
  std::int16_t& value = CounterValue(ed, button);
  int next = value + (up ? 1 : -1);
  if (next > range.high) next = range.low;
  if (next < range.low) next = range.high;
  value = static_cast<std::int16_t>(next);
  const Rect& r = ed.layout.ButtonRects[static_cast<std::size_t>(button)];
  DrawPanelText(ed, PlainNumberTrailing(value), range.at_x2 ? r.x2 : r.x1, r.y1);
  WaitButtonRelease(ed);
}

void RunLeftClick(Editor& ed, int button) {
  if (button < 0 || button >= kButtons) return;
  if (button == 11) {
    QuitCommand(ed);  // Quit draws its own highlight, as Esc runs it too
    return;
  }
  const ButtonHighlight h = HighlightOf(button);
  if (!h.text.empty()) DrawLabel(ed, h.text, h.dx, h.dy, true);
  if (ChangesWork(button)) BeginChange(ed);
  LeftAction(ed, button);
  if (ChangesWork(button)) EndChange(ed);
  if (!h.text.empty()) DrawLabel(ed, h.text, h.dx, h.dy, false);
}

void RunRightClick(Editor& ed, int button) {
  const bool has_entry = button == 4 || button == 12 || IsCounter(button);
  if (!has_entry) return;
  const ButtonHighlight h = HighlightOf(button);
  if (!h.text.empty()) DrawLabel(ed, h.text, h.dx, h.dy, true);
  if (button == 4) {
    FileNumCommand(ed, true);  // downwards: StepDown 1
  } else if (button == 12) {
    FrameCommand(ed, true);
  } else {
    StepCounter(ed, button, false);
  }
  if (!h.text.empty()) DrawLabel(ed, h.text, h.dx, h.dy, false);
}

}  // namespace brixo
