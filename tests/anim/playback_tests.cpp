// Playback of a slot range in the preview square, and the Animate command.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "anim/anim_rig.h"
#include "anim/playback.h"
#include "edit/grid.h"

namespace brixo::test {
namespace {

// Slots 1, 4..10 and 20 hold a picture of their own colour; all others have
// not been written since start-up.
std::vector<SlotPicture> Pictures() {
  std::vector<SlotPicture> out;
  for (int s : {1, 4, 5, 6, 7, 8, 9, 10, 20}) {
    out.push_back({s, 16 + s, {s, 99 * s + 2 * s, 9800 - 3 * s}});
    if (s == 10) out.back().cells.push_back(9800);  // the last cell, at the square's far corner
  }
  return out;
}

const SlotPicture* PictureOf(const std::vector<SlotPicture>& pictures, int slot) {
  for (const SlotPicture& p : pictures) {
    if (p.slot == slot) return &p;
  }
  return nullptr;
}

std::vector<std::int16_t> GridOf(const SlotPicture* picture) {
  std::vector<std::int16_t> grid(kWorkGridWords, 0);
  if (picture != nullptr) {
    for (int cell : picture->cells) {
      grid[static_cast<std::size_t>(cell)] = static_cast<std::int16_t>(picture->colour);
    }
  }
  return grid;
}

// The colour inside a cell of the enlarged grid.
int CellColour(const AnimRig& rig, int cell) {
  return rig.kit->GetPoint(4 * (cell % 99) + 2, 4 * (cell / 99) + 2);
}

std::vector<int> Repeat(int start, int end, int loops) {
  std::vector<int> out;
  const int step = end >= start ? 1 : -1;
  for (int l = 0; l < loops; ++l) {
    for (int s = start;; s += step) {
      out.push_back(s);
      if (s == end) break;
    }
  }
  return out;
}

struct RangeCase {
  const char* name;
  int start, end, loops, delay;
};

// Every frame shown is the stored picture of the expected slot, with the
// readout naming it and the wait after it; the editor is left on AnimEnd with
// an empty grid, and only the slots' pictures are read from the store.
TEST(PlayAnimation, ShowsTheRangeInOrderAndEndsOnAnimEnd) {
  const RangeCase cases[] = {
      {"one slot three times", 5, 5, 3, 2},
      {"downwards", 10, 4, 2, 1},
      {"start-up range with empty slots", 1, 32, 1, 8},
      {"longest delay", 7, 9, 1, 20},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    AnimRig rig;
    const auto pictures = Pictures();
    rig.Store(pictures, 3);
    // A frame being edited, which playback empties.
    for (int cell : {0, 500, 9800}) rig.ed->grid.WorkGrid[static_cast<std::size_t>(cell)] = 77;
    PaintUsedCells(*rig.ed);
    DrawPreviewFromGrid(*rig.ed);
    rig.ed->anim = {static_cast<std::int16_t>(c.start), static_cast<std::int16_t>(c.end),
                    static_cast<std::int16_t>(c.delay), static_cast<std::int16_t>(c.loops)};

    auto readout = rig.Readout();
    const long calls = rig.kit->xms().calls();
    PlayAnimation(*rig.ed);

    const std::vector<int> expected = Repeat(c.start, c.end, c.loops);
    EXPECT_EQ(rig.kit->xms().calls() - calls, static_cast<long>(expected.size()));
    ASSERT_EQ(rig.shown.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i) + ", slot " + std::to_string(expected[i]));
      const ShownFrame& f = rig.shown[i];
      EXPECT_EQ(f.slot, expected[i]);
      EXPECT_EQ(f.refreshes, c.delay);
      EXPECT_EQ(f.hertz, 60);
      EXPECT_EQ(f.square, AnimRig::Expected(PictureOf(pictures, expected[i])));
      readout = rig.ExpectedReadout(expected[i], readout);
      EXPECT_EQ(f.readout, readout);
    }
    EXPECT_EQ(rig.ed->store.CurrentFrame, c.end);
    EXPECT_EQ(rig.ed->grid.WorkGrid, GridOf(nullptr));
    for (int cell : {0, 500, 9800}) EXPECT_EQ(CellColour(rig, cell), 0) << cell;
    EXPECT_EQ(rig.Square({538, 77}), AnimRig::Expected(PictureOf(pictures, c.end)));
    EXPECT_EQ(rig.Readout(), readout);
  }
}

TEST(PlayAnimation, WithoutDelayShowsEveryFrameWithoutWaiting) {
  AnimRig rig;
  const auto pictures = Pictures();
  rig.Store(pictures);
  rig.ed->anim = {4, 9, 0, 2};
  const long calls = rig.kit->xms().calls();
  PlayAnimation(*rig.ed);
  EXPECT_TRUE(rig.shown.empty());
  EXPECT_EQ(rig.kit->xms().calls() - calls, 12);
  EXPECT_EQ(rig.ed->store.CurrentFrame, 9);
  EXPECT_EQ(rig.Square({538, 77}), AnimRig::Expected(PictureOf(pictures, 9)));
}

// The frame being edited is stored before playback, so its latest changes
// are what the playback shows for its slot; afterwards the editor works on
// AnimEnd: readout, preview, WorkGrid and the enlarged grid.
TEST(AnimateCommand, StoresTheEditedFrameFirstAndLeavesTheEditorOnAnimEnd) {
  AnimRig rig;
  auto pictures = Pictures();
  rig.Store(pictures, 7);
  rig.ed->grid.WorkGrid = GridOf(PictureOf(pictures, 7));
  for (int cell : {300, 301}) rig.ed->grid.WorkGrid[cell] = 200;
  PaintUsedCells(*rig.ed);
  DrawPreviewFromGrid(*rig.ed);
  rig.ed->anim = {6, 8, 1, 1};
  const auto label_before = rig.Square({503, 225});

  AnimateCommand(*rig.ed);

  ASSERT_EQ(rig.shown.size(), 3u);
  auto edited = AnimRig::Expected(PictureOf(pictures, 7));
  edited[300 / 99 * 100 + 300 % 99] = 200;
  edited[301 / 99 * 100 + 301 % 99] = 200;
  EXPECT_EQ(rig.shown[1].slot, 7);
  EXPECT_EQ(rig.shown[1].square, edited);

  EXPECT_EQ(rig.ed->store.CurrentFrame, 8);
  EXPECT_EQ(rig.ed->grid.WorkGrid, GridOf(PictureOf(pictures, 8)));
  for (int cell : PictureOf(pictures, 8)->cells) EXPECT_EQ(CellColour(rig, cell), 24) << cell;
  for (int cell : {300, 301, 7}) EXPECT_EQ(CellColour(rig, cell), 0) << cell;
  EXPECT_EQ(rig.Square({538, 77}), AnimRig::Expected(PictureOf(pictures, 8)));
  EXPECT_FALSE(rig.kit->mouse_visible());
  // The label belongs to the main loop's dispatch.
  EXPECT_EQ(rig.Square({503, 225}), label_before);
}

TEST(AnimateCommand, EndsOnAnimEndWhateverSlotWasCurrent) {
  AnimRig rig;
  const auto pictures = Pictures();
  rig.Store(pictures, 20);
  rig.ed->grid.WorkGrid = GridOf(PictureOf(pictures, 20));
  PaintUsedCells(*rig.ed);
  DrawPreviewFromGrid(*rig.ed);
  auto readout = rig.Readout();
  rig.ed->anim = {10, 4, 0, 1};

  AnimateCommand(*rig.ed);

  for (int s = 10; s >= 4; --s) readout = rig.ExpectedReadout(s, readout);
  EXPECT_EQ(rig.Readout(), readout);
  EXPECT_EQ(rig.ed->store.CurrentFrame, 4);
  EXPECT_EQ(rig.ed->grid.WorkGrid, GridOf(PictureOf(pictures, 4)));
  for (int cell : PictureOf(pictures, 4)->cells) EXPECT_EQ(CellColour(rig, cell), 20) << cell;
  for (int cell : PictureOf(pictures, 20)->cells) EXPECT_EQ(CellColour(rig, cell), 0) << cell;
  EXPECT_EQ(rig.Square({538, 77}), AnimRig::Expected(PictureOf(pictures, 4)));
}

}  // namespace
}  // namespace brixo::test
