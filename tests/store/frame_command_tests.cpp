/*
 * Drives the two commands that move between frame slots, stepping and inserting, on a rig with the
 * store, the screen and a scripted mouse. The tests draw frames into slots, keep copies of the
 * grid words and often of the screen, run a command and compare the results with those copies.
 * Stepping saves the slot it leaves before it shows the next one. Inserting first asks a question,
 * so its scripts also have to supply the mouse input for the answer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "edit/frame_helpers.h"
#include "edit/grid.h"
#include "screen/dialogs.h"
#include "screen/panel.h"
#include "screen/screen_match.h"
#include "store/frame_store.h"
#include "store/store_rig.h"

namespace brixo {
namespace {

using test::StoreRig;

// The store and the whole editor screen, the Frame button held for a while.
class CommandRig : public StoreRig {
 public:
  // The point (560, 185) lies in the Frame row, x = 503 to 591 and y = 180 to 193. The hold keeps
  // the button down after the first read, so a command has a release to wait for.
  explicit CommandRig(std::string_view script = "press 560 185 left\nhold 4\nrelease\n")
      : StoreRig(script) {
    ed().colour.MarkedSwatch = -1;
    DrawPanel(ed());
  }
  // Paints 40 cells of a pattern chosen by `seed` into the frame.
  void Draw(int seed) {
    // 13 has no common factor with 99, so the 40 columns all differ and no cell is painted twice.
    // Colours run from 1 to 250, never 0, so each painted cell counts as used. Seed 5 starts with
    // column 35, row 15, colour 6.
    for (int k = 0; k < 40; ++k) {
      test::PaintAt(ed(), (seed * 7 + k * 13) % 99, (seed * 3 + k * 5) % 99, 1 + (seed + k) % 250);
    }
  }
  // The slot readout is left out, because it changes with the slot even when the frame is the
  // same.
  std::vector<int> GridAndPreview() {
    auto all = test::Region(kit(), 0, 0, 396, 396);
    const auto preview = test::Region(kit(), 537, 76, 638, 177);
    all.insert(all.end(), preview.begin(), preview.end());
    return all;
  }
};

struct StepCase {
  int start;
  bool previous;
  int expected;
};

std::ostream& operator<<(std::ostream& os, const StepCase& c) {
  return os << "slot " << c.start << (c.previous ? " back" : " on");
}

class FrameStepTest : public ::testing::TestWithParam<StepCase> {};

// The target slot is saved with kKeepGrid, so its picture can be copied from the screen before
// ClearFrame blanks it. The start slot is drawn but not saved: the command has to do that, which
// brings the count to 2.
TEST_P(FrameStepTest, SavesTheSlotItLeavesAndShowsTheNext) {
  const StepCase c = GetParam();
  CommandRig r;
  // The slot it goes to holds a frame already.
  r.ed().store.CurrentFrame = static_cast<std::int16_t>(c.expected);
  r.Draw(c.expected);
  const auto target_frame = r.Frame();
  SaveFrame(r.ed(), AfterSave::kKeepGrid);
  const auto target_screen = r.GridAndPreview();
  ClearFrame(r.ed());

  r.ed().store.CurrentFrame = static_cast<std::int16_t>(c.start);
  r.Draw(c.start);
  const auto left_frame = r.Frame();
  // Takes the scripted press, so the command starts with the left button down.
  ReadMouse(r.ed());
  ASSERT_EQ(r.ed().input.MouseButtons, 1);

  FrameCommand(r.ed(), c.previous ? Step::kDown : Step::kUp);

  EXPECT_EQ(r.ed().store.CurrentFrame, c.expected);
  EXPECT_EQ(r.StoredGrid(c.start), left_frame);
  EXPECT_EQ(r.ed().store.FrameInfo[c.start].InUse, 1);
  EXPECT_EQ(r.ed().store.FrameCount, 2);
  EXPECT_EQ(r.Frame(), target_frame);
  EXPECT_EQ(r.GridAndPreview(), target_screen);
  EXPECT_EQ(r.ed().input.MouseButtons, 0);  // waited for the release
  EXPECT_FALSE(r.kit().mouse_visible());
}

INSTANTIATE_TEST_SUITE_P(Wraps, FrameStepTest,
                         ::testing::Values(StepCase{32, false, 1}, StepCase{1, true, 32},
                                           StepCase{5, false, 6}, StepCase{5, true, 4},
                                           StepCase{31, false, 32}, StepCase{2, true, 1}));

// Character cell n of the slot readout at (591, 180) holds foreground pixels.
bool ReadoutCellHasInk(platform::Kit& kit, int n) {
  // A cell is 8 wide and 14 high; cell 2 covers x = 607 to 614.
  const auto r = test::Region(kit, 591 + 8 * n, 180, 598 + 8 * n, 193);
  return std::count(r.begin(), r.end(), kPanelCyan) > 0;
}

// Slot 32 has its digits in cells 1 and 2, slot 1 only in cell 1. The readout is drawn again here
// because the rig drew the panel before the slot was set to 32.
TEST(FrameCommand, ReadoutAfterTheWrapShowsOneDigit) {
  CommandRig r;
  r.ed().store.CurrentFrame = 32;
  DrawSlotReadout(r.ed());
  ASSERT_TRUE(ReadoutCellHasInk(r.kit(), 2));
  FrameCommand(r.ed(), Step::kUp);
  EXPECT_FALSE(ReadoutCellHasInk(r.kit(), 0));
  EXPECT_TRUE(ReadoutCellHasInk(r.kit(), 1));
  EXPECT_FALSE(ReadoutCellHasInk(r.kit(), 2));  // the old second digit is gone
  EXPECT_FALSE(ReadoutCellHasInk(r.kit(), 3));
}

// A slot's use is decided when it is left. Slot 9 is saved with cells, loaded, emptied and left
// again, which takes the count from 1 to 0. One painted cell brings it back, this time on leaving
// it for slot 8. Slot 10, visited in between, stays empty and adds nothing.
TEST(FrameCommand, LeavingAnEmptiedSlotTakesItOutOfUse) {
  CommandRig r("");
  r.ed().store.CurrentFrame = 9;
  r.Draw(9);
  FrameCommand(r.ed(), Step::kUp);    // 9 in use
  FrameCommand(r.ed(), Step::kDown);  // back on 9
  ASSERT_EQ(r.ed().store.FrameInfo[9].InUse, 1);
  ASSERT_EQ(r.ed().store.FrameCount, 1);
  ClearFrame(r.ed());
  FrameCommand(r.ed(), Step::kUp);
  EXPECT_EQ(r.ed().store.FrameInfo[9].InUse, 0);
  EXPECT_EQ(r.ed().store.FrameCount, 0);
  FrameCommand(r.ed(), Step::kDown);
  test::PaintAt(r.ed(), 50, 50, 3);
  FrameCommand(r.ed(), Step::kDown);
  EXPECT_EQ(r.ed().store.FrameInfo[9].InUse, 1);
  EXPECT_EQ(r.ed().store.FrameCount, 1);
}

// The dialog first waits for the buttons to be up (the move), then for a click.
constexpr const char* kYes = "move 560 100\nclick 560 100\n";
// The place of the click decides the answer: x = 560 is Yes, x = 610 is No.
constexpr const char* kNo = "move 610 100\nclick 610 100\n";

// Slot 9 holds frame 9, and frame 3 is being edited in slot 3 (stored in an
// older version).
struct InsertRig : CommandRig {
  // SaveFrame blanks the grid after each save, so every Draw starts from an empty frame. The last
  // Draw is not saved, which makes the edited frame differ from the stored slot 3.
  explicit InsertRig(const std::string& script) : CommandRig(script) {
    ed().store.CurrentFrame = 9;
    Draw(9);
    SaveFrame(ed());
    ed().store.CurrentFrame = 3;
    Draw(1);
    SaveFrame(ed());
    Draw(3);
  }
};

// The shot comes between the move and the click, while the box is open. The edited frame has to
// reach slot 3 as well as slot 9, replacing the older version there. Both slots were in use
// before, so the count stays 2.
TEST(InsertFrame, CopiesTheFrameOverTheTargetSlot) {
  const test::TempDir shots;
  const std::string shot = shots.path() + "/insert.png";
  InsertRig r(std::string("move 560 100\nshot ") + shot + "\nclick 560 100\n");
  r.ed().store.InsertTarget = 9;
  const auto frame = r.Frame();
  const auto screen = r.GridAndPreview();

  InsertFrameCommand(r.ed());

  EXPECT_TRUE(test::ShotAsks(shot, "InsFrame"));
  EXPECT_EQ(r.ed().store.CurrentFrame, 9);
  EXPECT_EQ(r.ed().store.InsertTarget, 9);
  EXPECT_EQ(r.StoredGrid(3), frame);
  EXPECT_EQ(r.StoredGrid(9), frame);
  EXPECT_EQ(r.StoredImage(9), r.StoredImage(3));
  EXPECT_EQ(r.Frame(), frame);
  EXPECT_EQ(r.GridAndPreview(), screen);
  EXPECT_EQ(r.ed().store.FrameCount, 2);
  EXPECT_FALSE(r.kit().mouse_visible());
}

// Target and current slot are the same here, so the command must still store the edited frame in
// slot 3 and leave slot 9 alone.
TEST(InsertFrame, IntoItsOwnSlotSavesAndShowsTheSameFrame) {
  InsertRig r(kYes);
  r.ed().store.InsertTarget = 3;
  const auto frame = r.Frame();
  const auto screen = r.GridAndPreview();
  const auto nine = r.StoredGrid(9);
  InsertFrameCommand(r.ed());
  EXPECT_EQ(r.ed().store.CurrentFrame, 3);
  EXPECT_EQ(r.StoredGrid(3), frame);
  EXPECT_EQ(r.StoredGrid(9), nine);
  EXPECT_EQ(r.Frame(), frame);
  EXPECT_EQ(r.GridAndPreview(), screen);
}

// The whole screen is compared, so the box may leave no trace. Slot 3 keeps its older version:
// without a Yes the edited frame is not saved either.
TEST(InsertFrame, AnsweredNoChangesNothing) {
  InsertRig r(kNo);
  r.ed().store.InsertTarget = 9;
  const auto frame = r.Frame();
  const auto screen = test::Screen(r.kit());
  const auto three = r.StoredGrid(3);
  const auto nine = r.StoredGrid(9);
  InsertFrameCommand(r.ed());
  EXPECT_EQ(r.ed().store.CurrentFrame, 3);
  EXPECT_EQ(r.StoredGrid(3), three);
  EXPECT_EQ(r.StoredGrid(9), nine);
  EXPECT_EQ(r.Frame(), frame);
  EXPECT_EQ(test::Screen(r.kit()), screen);
}

}  // namespace
}  // namespace brixo
