#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>

#include "edit/frame_helpers.h"
#include "edit/grid.h"
#include "platform/display.h"
#include "screen/geometry.h"
#include "screen/screen_match.h"
#include "support/rig.h"

namespace brixo {
namespace {

using platform::kSet;
using test::CellColour;
using test::PreviewColour;
using test::Region;

class GridTest : public ::testing::Test {
 protected:
  explicit GridTest(std::string_view script = "") : rig(script) {
    rig.kit->SetMode640();
    BuildScreenTables(ed());
  }
  Editor& ed() { return *rig.ed; }
  platform::Kit& kit() { return *rig.kit; }
  int UsedCells() {
    return static_cast<int>(std::count_if(ed().grid.WorkGrid.begin(), ed().grid.WorkGrid.end(),
                                          [](std::int16_t v) { return v != 0; }));
  }
  test::Rig rig;
};

struct CellCase {
  int x, y;
  bool on_grid;
  int column, row;
};

std::ostream& operator<<(std::ostream& os, const CellCase& c) {
  return os << "(" << c.x << ", " << c.y << ")";
}

class CellBoundaryTest : public GridTest, public ::testing::WithParamInterface<CellCase> {};

TEST_P(CellBoundaryTest, PaintsOnlyTheCellUnderThePointer) {
  const CellCase c = GetParam();
  // Grid lines on, so a write onto a line would show.
  ed().grid.GridLinesOn = 1;
  RedrawGridLines(ed());
  const auto before = test::Screen(kit());

  ed().colour.CurrentColour = 9;
  ed().input.MouseX = static_cast<std::int16_t>(c.x);
  ed().input.MouseY = static_cast<std::int16_t>(c.y);
  PaintCell(ed(), ed().input.MouseX, ed().input.MouseY);

  if (!c.on_grid) {
    EXPECT_EQ(UsedCells(), 0);
    EXPECT_EQ(test::Screen(kit()), before);
    return;
  }
  const int index = c.row * 99 + c.column;
  EXPECT_EQ(ed().grid.WorkGrid[index], 9);
  EXPECT_EQ(UsedCells(), 1);
  const int x1 = 4 * c.column + 1, y1 = 4 * c.row + 1;
  EXPECT_EQ(Region(kit(), x1, y1, x1 + 2, y1 + 2), std::vector<int>(9, 9));
  // The lines around the cell keep their colour.
  EXPECT_EQ(Region(kit(), x1 - 1, y1 - 1, x1 + 3, y1 - 1), std::vector<int>(5, kPanelGrey));
  EXPECT_EQ(Region(kit(), x1 - 1, y1 + 3, x1 + 3, y1 + 3), std::vector<int>(5, kPanelGrey));
  EXPECT_EQ(Region(kit(), x1 - 1, y1, x1 - 1, y1 + 2), std::vector<int>(3, kPanelGrey));
  EXPECT_EQ(Region(kit(), x1 + 3, y1, x1 + 3, y1 + 2), std::vector<int>(3, kPanelGrey));
  EXPECT_EQ(kit().GetPoint(538 + c.column, 77 + c.row), 9);
  // Nothing else changed: 9 interior pixels and one preview pixel.
  const auto after = test::Screen(kit());
  int changed = 0;
  for (std::size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i] ? 1 : 0;
  EXPECT_EQ(changed, 10);
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, CellBoundaryTest,
    ::testing::Values(CellCase{1, 1, true, 0, 0},        // cell 0
                      CellCase{3, 3, true, 0, 0},        // last pixel of 0
                      CellCase{4, 8, true, 1, 2},        // index 199
                      CellCase{4, 4, true, 1, 1},        // a line: cell below
                      CellCase{395, 395, true, 98, 98},  // index 9800
                      CellCase{392, 1, true, 98, 0}, CellCase{0, 0, false, 0, 0},  // the border
                      CellCase{0, 100, false, 0, 0}, CellCase{100, 0, false, 0, 0},
                      CellCase{396, 10, false, 0, 0}, CellCase{10, 396, false, 0, 0},
                      CellCase{500, 300, false, 0, 0}));

TEST_F(GridTest, EraseWritesTheCellEvenWhenItIsAlreadyEmpty) {
  // Stale colour on screen that WorkGrid does not know about.
  kit().FillBox(kSet, 7, 5, 9, 7, 11);
  kit().DrawPoint(kSet, 7, 539, 79);
  ed().input.MouseX = 5;
  ed().input.MouseY = 9;
  EraseCell(ed(), ed().input.MouseX, ed().input.MouseY);
  EXPECT_EQ(CellColour(kit(), 1, 2), 0);
  EXPECT_EQ(Region(kit(), 5, 9, 7, 11), std::vector<int>(9, 0));
  EXPECT_EQ(PreviewColour(kit(), 1, 2), 0);

  test::PaintAt(ed(), 1, 2, 40);
  EraseCell(ed(), ed().input.MouseX, ed().input.MouseY);
  EXPECT_EQ(ed().grid.WorkGrid[199], 0);
  EXPECT_EQ(CellColour(kit(), 1, 2), 0);
  EXPECT_EQ(PreviewColour(kit(), 1, 2), 0);
}

TEST_F(GridTest, ClearFrameEmptiesUsedCellsAndBlanksThePreviewSquare) {
  kit().DrawBox(kSet, kPanelCyan, 536, 75, 639, 178);  // the preview frame
  test::PaintAt(ed(), 0, 0, 3);
  test::PaintAt(ed(), 98, 98, 4);
  ed().grid.WorkGrid[500] = -2;  // not used: left alone
  kit().FillBox(kSet, 6, 537, 76, 638, 177);
  ClearFrame(ed());

  EXPECT_EQ(ed().grid.WorkGrid[0], 0);
  EXPECT_EQ(ed().grid.WorkGrid[9800], 0);
  EXPECT_EQ(ed().grid.WorkGrid[500], -2);
  EXPECT_EQ(CellColour(kit(), 0, 0), 0);
  EXPECT_EQ(CellColour(kit(), 98, 98), 0);
  EXPECT_EQ(Region(kit(), 537, 76, 638, 177), std::vector<int>(102 * 102, 0));
  EXPECT_EQ(Region(kit(), 536, 75, 639, 75), std::vector<int>(104, kPanelCyan));
  EXPECT_EQ(Region(kit(), 536, 178, 639, 178), std::vector<int>(104, kPanelCyan));
  EXPECT_EQ(Region(kit(), 536, 76, 536, 177), std::vector<int>(102, kPanelCyan));
  EXPECT_EQ(Region(kit(), 639, 76, 639, 177), std::vector<int>(102, kPanelCyan));
}

TEST_F(GridTest, WalksDrawOnlyUsedCellsAndLeaveWorkGridAlone) {
  ed().grid.WorkGrid[0] = 12;
  ed().grid.WorkGrid[5] = -1;
  ed().grid.WorkGrid[9800] = 200;
  // Cells 5 and 6 carry stale colours that only a walk over unused cells
  // would change.
  kit().FillBox(kSet, 77, 21, 1, 23, 3);
  kit().FillBox(kSet, 78, 25, 1, 27, 3);
  const auto grid = ed().grid.WorkGrid;

  PaintUsedCells(ed());
  EXPECT_EQ(CellColour(kit(), 0, 0), 12);
  EXPECT_EQ(CellColour(kit(), 98, 98), 200);
  EXPECT_EQ(CellColour(kit(), 5, 0), 77);
  EXPECT_EQ(CellColour(kit(), 6, 0), 78);
  EXPECT_EQ(ed().grid.WorkGrid, grid);

  BlankUsedCells(ed());
  EXPECT_EQ(CellColour(kit(), 0, 0), 0);
  EXPECT_EQ(CellColour(kit(), 98, 98), 0);
  EXPECT_EQ(CellColour(kit(), 5, 0), 77);
  EXPECT_EQ(ed().grid.WorkGrid, grid);
}

TEST_F(GridTest, PreviewIsDrawnFromEveryElementIncludingEmptyOnes) {
  kit().FillBox(kSet, 50, 538, 77, 636, 175);
  ed().grid.WorkGrid[0] = 1;
  ed().grid.WorkGrid[98] = 2;
  ed().grid.WorkGrid[99] = 3;
  ed().grid.WorkGrid[9800] = 4;
  DrawPreviewFromGrid(ed());
  EXPECT_EQ(PreviewColour(kit(), 0, 0), 1);
  EXPECT_EQ(PreviewColour(kit(), 98, 0), 2);
  EXPECT_EQ(PreviewColour(kit(), 0, 1), 3);
  EXPECT_EQ(PreviewColour(kit(), 98, 98), 4);
  EXPECT_EQ(PreviewColour(kit(), 50, 50), 0);
  EXPECT_EQ(kit().GetPoint(637, 77), 0);  // outside the 99 x 99 square
}

// Counts the pixels of a rectangle in colour c.
int CountColour(platform::Kit& kit, int x1, int y1, int x2, int y2, int c) {
  const auto r = Region(kit, x1, y1, x2, y2);
  return static_cast<int>(std::count(r.begin(), r.end(), c));
}

TEST_F(GridTest, GridLinesFollowTheFlagAndTheLabelShowsIt) {
  // The start-up look: the border and the label in the normal look.
  kit().DrawBox(kSet, kPanelCyan, 0, 0, 396, 396);
  kit().DrawText(kSet, kPanelCyan, kPanelGrey, "Grid", 503, 105);
  test::PaintAt(ed(), 10, 20, 5);
  const auto start = test::Screen(kit());

  GridCommand(ed());
  EXPECT_EQ(ed().grid.GridLinesOn, 1);
  for (int v = 0; v <= 396; v += 4) {
    EXPECT_EQ(CountColour(kit(), 0, v, 396, v, kPanelGrey), 397) << "row line " << v;
    EXPECT_EQ(CountColour(kit(), v, 0, v, 396, kPanelGrey), 397) << "column line " << v;
  }
  EXPECT_EQ(CellColour(kit(), 10, 20), 5);
  // Pressed look: cyan background dominates the label cells.
  EXPECT_GT(CountColour(kit(), 503, 105, 534, 118, kPanelCyan),
            CountColour(kit(), 503, 105, 534, 118, kPanelGrey));
  EXPECT_EQ(CountColour(kit(), 503, 105, 534, 118, kPanelCyan) +
                CountColour(kit(), 503, 105, 534, 118, kPanelGrey),
            32 * 14);

  // Painting and erasing with the lines on never touch a line.
  test::PaintAt(ed(), 11, 20, 6);
  ed().input.MouseX = 41;
  ed().input.MouseY = 81;
  EraseCell(ed(), ed().input.MouseX, ed().input.MouseY);
  test::PaintAt(ed(), 11, 20, 6);
  ClearFrame(ed());
  for (int v = 0; v <= 396; v += 4) {
    ASSERT_EQ(CountColour(kit(), 0, v, 396, v, kPanelGrey), 397) << "row line " << v;
    ASSERT_EQ(CountColour(kit(), v, 0, v, 396, kPanelGrey), 397) << "column line " << v;
  }
  test::PaintAt(ed(), 10, 20, 5);

  GridCommand(ed());
  EXPECT_EQ(ed().grid.GridLinesOn, 0);
  // Back to the start-up look, label included, the cell intact.
  EXPECT_EQ(test::Screen(kit()), start);
}

// A folder for the shot of the question, made before the rig reads its script.
struct QuestionShot {
  test::TempDir dir;
  std::string path = dir.path() + "/question.png";
};

class EraseCommandTest : private QuestionShot, public GridTest {
 protected:
  // The dialog first waits for the buttons to be up (the move), then for
  // a click on Yes, then on No.
  EraseCommandTest()
      : GridTest("move 560 100\nshot " + QuestionShot::path +
                 "\nclick 560 100\nmove 610 100\nclick 610 100\n") {}
  const std::string& Shot() const { return QuestionShot::path; }
};

TEST_F(EraseCommandTest, AsksAndClearsOnlyOnYes) {
  test::PaintAt(ed(), 3, 4, 8);
  test::PaintAt(ed(), 60, 70, 9);

  // First answer: yes.
  EraseCommand(ed());
  EXPECT_TRUE(test::ShotAsks(Shot(), " Erase  "));
  EXPECT_EQ(UsedCells(), 0);
  EXPECT_EQ(CellColour(kit(), 3, 4), 0);
  EXPECT_EQ(PreviewColour(kit(), 60, 70), 0);

  // Second answer: no; nothing changes, on screen or in WorkGrid.
  test::PaintAt(ed(), 3, 4, 8);
  const auto screen = test::Screen(kit());
  const auto grid = ed().grid.WorkGrid;
  EraseCommand(ed());
  EXPECT_EQ(ed().grid.WorkGrid, grid);
  EXPECT_EQ(test::Screen(kit()), screen);
}

}  // namespace
}  // namespace brixo
