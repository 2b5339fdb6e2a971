/*
 * Tests the store that keeps 32 frames in XMS, each as a preview picture in one area and as grid
 * words in another. The tests follow a frame through its life: allocation, emptying the slots,
 * saving at fixed offsets, showing and loading, and release. CurrentFrame selects the slot for
 * these calls, so it is set before each save or load. Later tests make a chosen XMS call fail and
 * check that the program ends with a report that names the step.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "edit/frame_helpers.h"
#include "edit/grid.h"
#include "platform/display.h"
#include "screen/geometry.h"
#include "store/frame_store.h"
#include "store/store_rig.h"
#include "support/rig.h"

namespace brixo {
namespace {

using test::StoreRig;

// WorkGrid[100] is set to 5 beforehand to show that InitFrameStore also clears the grid.
// Allocation has to come first, since the slots are copied to the two handles.
TEST(FrameStoreStart, EmptiesEverySlotBeforeGraphicsMode) {
  test::Rig rig;
  Editor& ed = *rig.ed;
  ed.grid.WorkGrid[100] = 5;
  AllocateFrameStore(ed);
  EXPECT_NE(ed.store.FrameHandle, 0);
  EXPECT_NE(ed.store.GridHandle, 0);
  InitFrameStore(ed);
  // Two allocations and two copies per slot.
  EXPECT_EQ(rig.kit->xms().calls(), 2 + 2 * 32);
  EXPECT_EQ(ed.store.CurrentFrame, 1);
  EXPECT_EQ(ed.store.FrameCount, 0);
  EXPECT_EQ(ed.grid.WorkGrid[100], 0);
  for (int slot = 1; slot <= 32; ++slot) EXPECT_EQ(ed.store.FrameInfo[slot].InUse, 0) << slot;

  // In text mode the capture fails: each picture is a 1 x 1 block of 0.
  std::vector<std::uint8_t> image(kFrameBytes, 0xEE);
  // The buffer starts as 0xEE, so zeros in it must have come from the store. Slot 17, for example,
  // is read at 16 * 10009 = 160144.
  for (int slot : {1, 17, 32}) {
    ASSERT_NE(
        rig.kit->XmsGet(ed.store.FrameHandle, (slot - 1) * kFrameStride, image.data(), kFrameBytes),
        0);
    EXPECT_EQ(image, std::vector<std::uint8_t>(kFrameBytes, 0)) << slot;
  }

  // Such a slot shows as an empty frame on a blanked editor screen.
  rig.kit->SetMode640();
  BuildScreenTables(ed);
  // The screen and one cell get colour 6 first, so the zeros expected below can come only from the
  // calls that follow.
  rig.kit->FillBox(platform::kSet, 6, 0, 0, 639, 479);
  ed.grid.WorkGrid[0] = 6;
  ClearFrame(ed);
  ed.store.CurrentFrame = 32;
  ShowFrameImage(ed);
  LoadGridColours(ed);
  EXPECT_EQ(test::Region(*rig.kit, 537, 76, 638, 177), std::vector<int>(102 * 102, 0));
  EXPECT_EQ(std::vector<std::int16_t>(ed.grid.WorkGrid.begin(), ed.grid.WorkGrid.end()),
            std::vector<std::int16_t>(kWorkGridWords, 0));
}

struct SlotCase {
  // Slots count from 1, so slot n starts at (n - 1) * 10009 in the frame area and at (n - 1) *
  // 19604 in the grid area. The second step is 9802 words of 2 bytes: the 9801 cells and element
  // 9801.
  int slot;
  std::int32_t frame_offset;
  std::int32_t grid_offset;
};

std::ostream& operator<<(std::ostream& os, const SlotCase& c) { return os << "slot " << c.slot; }

class SlotOffsetTest : public ::testing::TestWithParam<SlotCase> {};

// The picture starts with two words, low byte first, that hold the width and height less one: 99
// and 99 for the 100 x 100 pixels from (538, 77) to (637, 176). The 10000 pixels follow from byte
// 4. kKeepGrid leaves WorkGrid as it was, so it can be compared with the stored bytes afterwards.
TEST_P(SlotOffsetTest, SaveWritesThePreviewAndTheGridAtTheSlotOffsets) {
  const SlotCase c = GetParam();
  StoreRig r;
  test::RandomFrame(r.ed(), static_cast<unsigned>(c.slot));
  r.ed().grid.WorkGrid[9801] = 0x1234;  // travels with the frame
  const auto preview = test::Region(r.kit(), 538, 77, 637, 176);
  r.ed().store.CurrentFrame = static_cast<std::int16_t>(c.slot);
  SaveFrame(r.ed(), AfterSave::kKeepGrid);

  const auto image = r.Read(r.ed().store.FrameHandle, c.frame_offset, kFrameBytes);
  EXPECT_EQ(image[0] | image[1] << 8, 99);
  EXPECT_EQ(image[2] | image[3] << 8, 99);
  EXPECT_EQ(std::vector<int>(image.begin() + 4, image.begin() + 10004), preview);

  const auto bytes = r.Read(r.ed().store.GridHandle, c.grid_offset, kGridBytes);
  // The loop includes element 9801, so 0x1234 has to arrive as 0x34 and 0x12 in bytes 19602 and
  // 19603 of the slot.
  for (int i = 0; i <= 9801; ++i) {
    // Unsigned, because a negative word shifted right would give a negative high part that equals
    // no stored byte.
    const auto word = static_cast<std::uint16_t>(r.ed().grid.WorkGrid[i]);
    ASSERT_EQ(bytes[2 * i], word & 0xFF) << i;  // low byte first
    ASSERT_EQ(bytes[2 * i + 1], word >> 8) << i;
  }
  // The neighbouring slots are untouched.
  for (int other : {c.slot - 1, c.slot + 1}) {
    // Slot 1 has no lower neighbour and slot 32 no higher one, so offsets outside the areas are
    // never read.
    if (other < 1 || other > 32) continue;
    EXPECT_EQ(r.StoredGrid(other), std::vector<std::int16_t>(kGridCells + 1, 0)) << other;
    EXPECT_EQ(r.StoredImage(other), std::vector<std::uint8_t>(kFrameBytes, 0)) << other;
  }
  // The byte between two FRAME slots is never written.
  if (c.slot < 32) {
    // The two bytes are the gap and the first byte of the next slot, which is still empty.
    EXPECT_EQ(r.Read(r.ed().store.FrameHandle, c.frame_offset + kFrameBytes, 2),
              (std::vector<std::uint8_t>{0, 0}));
  }
}

INSTANTIATE_TEST_SUITE_P(Slots, SlotOffsetTest,
                         ::testing::Values(SlotCase{1, 0, 0}, SlotCase{2, 10009, 19604},
                                           SlotCase{17, 160144, 313664},
                                           SlotCase{32, 310279, 607724}));

// SaveFrame blanks the editor, so the frame that comes back has to come from the store.
// ShowFrameImage and LoadGridColours together restore the preview, the grid and its words.
TEST(FrameStore, ShowAndLoadPutASavedSlotBackExactly) {
  StoreRig r;
  r.ed().store.CurrentFrame = 12;
  test::RandomFrame(r.ed(), 12);
  r.ed().grid.WorkGrid[9801] = 321;
  const auto frame = r.Frame();
  const auto grid = test::Region(r.kit(), 0, 0, 396, 396);
  const auto preview = test::Region(r.kit(), 537, 76, 638, 177);

  SaveFrame(r.ed());  // blanks the frame
  EXPECT_EQ(r.ed().store.FrameInfo[12].InUse, 1);
  EXPECT_EQ(r.Frame(), [] {
    std::vector<std::int16_t> blank(kGridCells + 1, 0);
    blank[9801] = 321;  // not a cell: ClearFrame leaves it
    return blank;
  }());
  EXPECT_TRUE(test::ScreenMatchesGrid(r.ed()));
  EXPECT_EQ(test::Region(r.kit(), 537, 76, 638, 177), std::vector<int>(102 * 102, 0));

  // Element 9801 is part of the stored words, so its 0 has to become 321 again. Element 9802 is
  // not stored, so its 55 has to survive the load.
  r.ed().grid.WorkGrid[9801] = 0;
  r.ed().grid.WorkGrid[9802] = 55;
  // The pointer is shown first, so that the check below proves ShowFrameImage hides it.
  r.kit().MouseShow();
  ShowFrameImage(r.ed());
  EXPECT_FALSE(r.kit().mouse_visible());
  LoadGridColours(r.ed());
  EXPECT_EQ(r.Frame(), frame);
  EXPECT_EQ(r.ed().grid.WorkGrid[9802], 55);
  EXPECT_EQ(test::Region(r.kit(), 0, 0, 396, 396), grid);
  EXPECT_EQ(test::Region(r.kit(), 537, 76, 638, 177), preview);
}

// The choice does not last: the next plain save blanks the frame again. Column 30 of row 40 is
// cell 40 * 99 + 30 = 3990.
TEST(FrameStore, KeepingTheGridIsForThatSaveOnly) {
  StoreRig r;
  test::PaintAt(r.ed(), 30, 40, 8);
  const auto screen = test::Screen(r.kit());
  SaveFrame(r.ed(), AfterSave::kKeepGrid);
  EXPECT_EQ(r.ed().grid.WorkGrid[40 * 99 + 30], 8);
  EXPECT_EQ(test::Screen(r.kit()), screen);
  EXPECT_EQ(r.StoredGrid(1), r.Frame());

  SaveFrame(r.ed());
  EXPECT_EQ(r.ed().grid.WorkGrid[40 * 99 + 30], 0);
  EXPECT_EQ(test::CellColour(r.kit(), 30, 40), 0);
  EXPECT_EQ(test::PreviewColour(r.kit(), 30, 40), 0);
}

// CopyFrameToSlot writes the picture and the grid, but leaves the slot's use, the count, the grid
// and the screen alone. The count is set to 5 by hand although no slot is in use, so any recount
// would show. Column 1 of row 1 is cell 100.
TEST(FrameStore, TheCopyForAPackLoadOnlyCopies) {
  StoreRig r;
  test::PaintAt(r.ed(), 1, 1, 8);
  r.ed().store.CurrentFrame = 4;
  r.ed().store.FrameCount = 5;
  const auto screen = test::Screen(r.kit());
  CopyFrameToSlot(r.ed());
  EXPECT_EQ(r.StoredGrid(4), r.Frame());
  EXPECT_EQ(r.StoredImage(4)[0], 99);
  EXPECT_EQ(r.ed().store.FrameInfo[4].InUse, 0);
  EXPECT_EQ(r.ed().store.FrameCount, 5);
  EXPECT_EQ(r.ed().grid.WorkGrid[100], 8);
  EXPECT_EQ(test::Screen(r.kit()), screen);
}

// Saves slot `slot` with a WorkGrid that holds only `cells` (index, value).
void SaveWith(StoreRig& r, int slot, std::vector<std::pair<int, int>> cells) {
  // Clears the spare elements as well, so that no word from an earlier step is saved again. The
  // words are set without painting them, because the slot's use is judged by the grid and not by
  // the screen.
  for (auto& v : r.ed().grid.WorkGrid) v = 0;
  for (auto [i, value] : cells) r.ed().grid.WorkGrid[i] = static_cast<std::int16_t>(value);
  r.ed().store.CurrentFrame = static_cast<std::int16_t>(slot);
  SaveFrame(r.ed());
}

// The steps build on each other, so their order matters. Slots 3, 5 and 32 come into use (count 1,
// 2, 3), leave again (2, 1, 0), and slot 3 returns (1). One cell above 0 is enough to put a slot
// in use.
TEST(FrameStore, InUseFollowsTheSavedGridAndFrameCountCountsIt) {
  StoreRig r;
  struct Step {
    int slot;
    std::vector<std::pair<int, int>> cells;
    int in_use;
    int frame_count;
  };
  const std::vector<Step> steps = {
      {3, {{0, 1}}, 1, 1},
      {5, {{9800, 255}}, 1, 2},  // the last cell counts
      {32, {{4000, 7}}, 1, 3},
      {3, {}, 0, 2},                   // emptied: leaves the count
      {5, {{0, -3}, {17, -1}}, 0, 1},  // negative values are not used cells
      {32, {{9801, 9}}, 0, 0},         // element 9801 is not a cell
      {3, {{50, 2}, {60, 0}}, 1, 1},
  };
  for (const Step& s : steps) {
    SaveWith(r, s.slot, s.cells);
    EXPECT_EQ(r.ed().store.FrameInfo[s.slot].InUse, s.in_use) << "slot " << s.slot;
    EXPECT_EQ(r.ed().store.FrameCount, s.frame_count) << "slot " << s.slot;
  }
}

// One store failure: the operation, the counted XMS call that fails (from the
// first call after start-up), and the report it must give.
struct FailureCase {
  // Becomes part of the test's name, so it has to be unique and hold only letters, digits and
  // underscores.
  std::string name;
  std::function<void(Editor&)> op;
  long call;
  int code;
  std::string message;
};

class StoreFailureTest : public ::testing::TestWithParam<FailureCase> {};

// A temporary rig counts the calls that start-up makes, and the fault is placed c.call calls after
// them in a second rig. Start-up then succeeds and the operation's own call fails. This relies on
// both rigs making the same number of start-up calls.
TEST_P(StoreFailureTest, EndsTheProgramWithTheFailedStep) {
  const FailureCase c = GetParam();
  const long start_calls = StoreRig().kit().xms().calls();
  platform::MachineProfile profile;
  profile.xms_faults.push_back({start_calls + c.call, c.code});
  StoreRig r("", profile);
  test::PaintAt(r.ed(), 2, 2, 4);
  try {
    c.op(r.ed());
    FAIL() << "the program went on";
  } catch (const platform::ProgramExit& e) {
    // The program ends with status 0 even after a failed call, so only the console text tells what
    // happened.
    EXPECT_EQ(e.status, 0);
  }
  EXPECT_NE(r.rig.Console().find("XMS Error number " + std::to_string(c.code) + " " + c.message +
                                 "   Please report"),
            std::string::npos)
      << r.rig.Console();
}

// Copying makes two calls, picture and then grid. A step makes four: save picture, save grid, show
// picture, load grid. A fault at call 2 is therefore reported as GRCLR1 and one at call 4 as
// GRCLR1 SHOW. The codes all differ, so the reported number shows that the planned fault came
// through.
INSTANTIATE_TEST_SUITE_P(
    Messages, StoreFailureTest,
    ::testing::Values(
        FailureCase{"SaveFrame", CopyFrameToSlot, 1, 167, "FRAME1 SAVE"},
        FailureCase{"SaveGrid", CopyFrameToSlot, 2, 165, "GRCLR1"},
        FailureCase{"Show", ShowFrameImage, 1, 163, "FRAME1 SHOW"},
        FailureCase{"Load", LoadGridColours, 1, 164, "GRCLR1 SHOW"},
        FailureCase{"FreeFrame", FreeFrameStore, 1, 162, "FRAME DEALLOC"},
        FailureCase{"FreeGrid", FreeFrameStore, 2, 166, "GRCLR DEALLOC"},
        FailureCase{"FrameCommandSave", [](Editor& ed) { FrameCommand(ed, Step::kUp); }, 2, 160,
                    "GRCLR1"},
        FailureCase{"FrameCommandShow", [](Editor& ed) { FrameCommand(ed, Step::kDown); }, 3, 161,
                    "FRAME1 SHOW"},
        FailureCase{"FrameCommandLoad", [](Editor& ed) { FrameCommand(ed, Step::kUp); }, 4, 2,
                    "GRCLR1 SHOW"}),
    [](const auto& tp) { return tp.param.name; });

struct AllocationCase {
  // Counted from the rig's first XMS call: 1 is the FRAME allocation, 2 the GRCLR allocation.
  long call;
  std::string first_line;
  std::string report;
};

std::ostream& operator<<(std::ostream& os, const AllocationCase& c) { return os << c.first_line; }

class AllocationFailureTest : public ::testing::TestWithParam<AllocationCase> {};

// The planned fault gives 160, yet the report says 162: that number comes from the release tried
// after the failed allocation. If call 1 fails, there is no FRAME area to release. If call 2
// fails, FRAME is released and GRCLR is the one that cannot be.
TEST_P(AllocationFailureTest, ReportsTheAreaAndTheFailedRelease) {
  const AllocationCase c = GetParam();
  platform::MachineProfile profile;
  profile.xms_faults.push_back({c.call, 160});
  test::Rig rig("", profile);
  EXPECT_THROW(AllocateFrameStore(*rig.ed), platform::ProgramExit);
  const std::string console = rig.Console();
  const auto line = console.find(c.first_line + "\n");
  const auto report = console.find(c.report);
  EXPECT_NE(line, std::string::npos) << console;
  EXPECT_NE(report, std::string::npos) << console;
  // The line about the area has to come before the report about the release.
  EXPECT_LT(line, report);
  // Whatever was allocated has been released: handle 1 is no longer valid.
  EXPECT_EQ(rig.kit->XmsFree(1), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Areas, AllocationFailureTest,
    ::testing::Values(AllocationCase{1, "CANT ALLOC FRAME",
                                     "XMS Error number 162 FRAME DEALLOC   Please report"},
                      AllocationCase{2, "CANT ALLOC GRCLR",
                                     "XMS Error number 162 GRCLR DEALLOC   Please report"}));

// The handles are copied before the release, so they can be tried again afterwards; 0 means that
// the second release was refused.
TEST(FrameStore, ReleaseFreesBothAreas) {
  StoreRig r;
  const int frame = r.ed().store.FrameHandle;
  const int grid = r.ed().store.GridHandle;
  FreeFrameStore(r.ed());
  EXPECT_EQ(r.kit().XmsFree(frame), 0);
  EXPECT_EQ(r.kit().XmsFree(grid), 0);
}

}  // namespace
}  // namespace brixo
