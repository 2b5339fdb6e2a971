/*
 * Checks the rectangle tables that BuildScreenTables fills and the hit tests that read them. The
 * first tests compare the rectangles of cells, swatches, colour rows and panel buttons with fixed
 * numbers; the later ones ask what lies under a mouse point. The fixture builds the tables before
 * each of its tests, while the work grid test builds them itself because it has to put values in
 * the grid beforehand. The points are mostly chosen on or next to edges, where the rules differ:
 * cells, swatches and zones leave their borders out, button slots include them.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "screen/geometry.h"
#include "support/rig.h"

namespace brixo {
namespace {

// The member order matters: ed refers into rig, so rig has to be constructed first. SetUp runs
// after both exist and before the test body, so the tests can read the tables at once.
class GeometryTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildScreenTables(ed); }
  test::Rig rig;
  Editor& ed = *rig.ed;
};

// Each cell takes a 4 x 4 step: row 98, column 98 gives index 98 * 99 + 98 = 9800 and the
// rectangle 392, 392, 396, 396. Elements 9801 and 9802 lie past the last cell and must stay zero.
TEST_F(GeometryTest, CellRectsFollowTheGridRowMajorAndLeaveTheSpareRowsZero) {
  for (int r = 0; r < 99; ++r) {
    for (int c = 0; c < 99; ++c) {
      const Rect expected{static_cast<std::int16_t>(4 * c), static_cast<std::int16_t>(4 * r),
                          static_cast<std::int16_t>(4 * c + 4),
                          static_cast<std::int16_t>(4 * r + 4)};
      // ASSERT stops at the first wrong cell; EXPECT could report thousands of them.
      ASSERT_EQ(ed.layout.CellRects[r * 99 + c], expected) << "row " << r << " column " << c;
    }
  }
  EXPECT_EQ(ed.layout.CellRects[98], (Rect{392, 0, 396, 4}));
  EXPECT_EQ(ed.layout.CellRects[99], (Rect{0, 4, 4, 8}));
  EXPECT_EQ(ed.layout.CellRects[9800], (Rect{392, 392, 396, 396}));
  EXPECT_EQ(ed.layout.CellRects[9801], Rect{});
  EXPECT_EQ(ed.layout.CellRects[9802], Rect{});
}

// Swatch i starts at x = 472 + 7 * (i % 4) and y = 15 + 7 * (i / 4). Swatch 255 is column 3 of row
// 63, so it starts at 493, 456.
TEST_F(GeometryTest, SwatchRectsShareEdgesFourToARow) {
  EXPECT_EQ(ed.layout.SwatchRects[0], (Rect{472, 15, 479, 22}));
  EXPECT_EQ(ed.layout.SwatchRects[3], (Rect{493, 15, 500, 22}));
  EXPECT_EQ(ed.layout.SwatchRects[4], (Rect{472, 22, 479, 29}));
  EXPECT_EQ(ed.layout.SwatchRects[255], (Rect{493, 456, 500, 463}));
  for (int i = 0; i < 256; ++i) {
    const Rect& s = ed.layout.SwatchRects[i];
    EXPECT_EQ(s.x2 - s.x1, 7);
    EXPECT_EQ(s.y2 - s.y1, 7);
    // The last swatch of a row has no right neighbour: i + 1 is the start of the next row.
    if (i % 4 != 3) {
      EXPECT_EQ(s.x2, ed.layout.SwatchRects[i + 1].x1) << i;
    }
    // Swatches 252 to 255 form the last row, so i + 4 would run past the last swatch.
    if (i < 252) {
      EXPECT_EQ(s.y2, ed.layout.SwatchRects[i + 4].y1) << i;
    }
  }
}

// ColumnRect lists both x values first and then both y values, unlike Rect. Rows are 7 high but 14
// apart: row 10 starts at 15 + 14 * 9 = 141 and ends at 148.
TEST_F(GeometryTest, ColourColumnFillsRowsOneToFifteenOnly) {
  const auto& rows = ed.layout.ColourColumnRects;
  EXPECT_EQ(rows[0], ColumnRect{});
  for (int j = 1; j <= 15; ++j) {
    const auto y1 = static_cast<std::int16_t>(15 + 14 * (j - 1));
    EXPECT_EQ(rows[j], (ColumnRect{445, 469, y1, static_cast<std::int16_t>(y1 + 7)})) << j;
  }
  EXPECT_EQ(rows[10], (ColumnRect{445, 469, 141, 148}));
  EXPECT_EQ(rows[15], (ColumnRect{445, 469, 211, 218}));
  for (int j = 16; j <= 24; ++j) EXPECT_EQ(rows[j], ColumnRect{}) << j;
}

TEST_F(GeometryTest, ButtonRectsHoldTheFixedLayoutAndSlotThirtyStaysEmpty) {
  // Slot order is not screen order: Load at x = 551 is slot 0, while New at x = 503 is slot 2.
  constexpr std::array<Rect, kPanelButtons> kExpected = {{
      {551, 30, 583, 44},   {599, 30, 631, 44},   {503, 30, 535, 44},   {503, 45, 638, 58},
      {503, 60, 591, 77},   {503, 75, 535, 88},   {503, 90, 535, 103},  {503, 105, 535, 118},
      {503, 120, 535, 133}, {503, 135, 535, 149}, {503, 150, 535, 164}, {503, 165, 535, 179},
      {503, 180, 591, 193}, {503, 195, 591, 208}, {503, 210, 647, 223}, {503, 225, 647, 240},
      {519, 240, 551, 253}, {591, 240, 647, 253}, {503, 255, 591, 268}, {503, 270, 591, 283},
      {503, 285, 638, 298}, {503, 300, 638, 312}, {503, 315, 638, 328}, {543, 330, 567, 343},
      {575, 330, 599, 343}, {607, 330, 631, 343}, {543, 345, 567, 358}, {575, 345, 599, 358},
      {607, 345, 623, 358}, {631, 345, 655, 358}, {0, 0, 0, 0},
  }};
  for (std::size_t i = 0; i < kPanelButtons; ++i) {
    EXPECT_EQ(ed.layout.ButtonRects[i], kExpected[i]) << "slot " << i;
  }
  EXPECT_EQ(ButtonRect(ed, PanelButton::Unset), Rect{});
}

// The grid is filled with 7 first, so a zero afterwards proves that BuildScreenTables wrote it,
// and the two 7s that remain prove that the clearing stops after cell 9800.
TEST(GeometryWorkGrid, BuildingTheTablesEmptiesTheCellsButNotTheSpareWords) {
  test::Rig rig;
  auto& grid = rig.ed->grid.WorkGrid;
  for (auto& w : grid) w = 7;
  BuildScreenTables(*rig.ed);
  for (int k = 0; k <= 9800; ++k) ASSERT_EQ(grid[k], 0) << k;
  EXPECT_EQ(grid[9801], 7);
  EXPECT_EQ(grid[9802], 7);
}

// The cell is compared only where `on` is true; the other rows carry 0 as a filler.
struct GridCase {
  int x, y;
  bool on;
  int cell;
};

// Point (395, 1) gives 395 / 4 = 98 and 1 / 4 = 0, so cell 98; (1, 4) is in row 1, so cell 99. The
// lines x = 0, x = 396, y = 0 and y = 396 are outside, although the outer cells' rectangles
// include them.
TEST_F(GeometryTest, EditGridTestIsStrictAndCellsComeFromDivisionByFour) {
  constexpr GridCase kCases[] = {
      {0, 100, false, 0},  {100, 0, false, 0}, {1, 1, true, 0},        {3, 3, true, 0},
      {4, 1, true, 1},     {1, 4, true, 99},   {395, 395, true, 9800}, {396, 10, false, 0},
      {10, 396, false, 0}, {395, 1, true, 98}, {-1, 5, false, 0},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(OnEditGrid(ed, c.x, c.y), c.on) << c.x << ", " << c.y;
    if (c.on) {
      EXPECT_EQ(CellIndexAt(ed, c.x, c.y), c.cell) << c.x << ", " << c.y;
    }
  }
}

struct SwatchCase {
  int x, y;
  bool in_panel;
  int swatch;
};

TEST_F(GeometryTest, SwatchHitsAreStrictSoSharedLinesHitNothing) {
  constexpr SwatchCase kCases[] = {
      {478, 20, true, 0},   {479, 20, true, -1},  {480, 20, true, 1},    {473, 16, true, 0},
      {472, 20, false, -1}, {499, 20, true, 3},   {500, 20, false, -1},  {475, 15, false, -1},
      {475, 22, true, -1},  {475, 23, true, 4},   {499, 462, true, 255}, {499, 463, false, -1},
      {486, 100, true, -1}, {490, 100, true, 50},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(InSwatchPanel(ed, c.x, c.y), c.in_panel) << c.x << ", " << c.y;
    EXPECT_EQ(SwatchAt(ed, c.x, c.y), c.swatch) << c.x << ", " << c.y;
  }
}

struct ZoneCase {
  int x, y, zone;
};

// A zone starts at the top of one row and ends 5 below the bottom of the next. Row 1 starts at 15
// and row 2 ends at 29 + 7 = 36, so zone 1 holds y from 16 to 40. Zone 2 holds 44 to 68 and zone 3
// holds 72 to 96; y = 110 is in no zone.
TEST_F(GeometryTest, ColourZonesSpanTwoRowsPlusFiveStrictly) {
  constexpr ZoneCase kCases[] = {
      {446, 16, 1}, {468, 40, 1}, {445, 20, 0},  {469, 20, 0}, {446, 15, 0}, {446, 41, 0},
      {446, 42, 0}, {446, 43, 0}, {446, 44, 2},  {446, 68, 2}, {446, 69, 0}, {446, 72, 3},
      {446, 96, 3}, {446, 97, 0}, {446, 110, 0}, {470, 30, 0},
  };
  for (const auto& c : kCases) EXPECT_EQ(ColourZoneAt(ed, c.x, c.y), c.zone) << c.x << ", " << c.y;
}

struct ButtonCase {
  int x, y;
  bool right;
  std::optional<PanelButton> button;
};

// A slot's border does not count where it lies on the outer line: (503, 35) is on the edge of New
// but gives nothing, while (504, 35) gives New. Where slots overlap, their order decides: y = 76
// is in FileNum (60 to 77) and also in the slot below it (75 to 88).
TEST_F(GeometryTest, ButtonsTakeTheFirstInclusiveSlotInsideTheStrictOuterTest) {
  constexpr ButtonCase kCases[] = {
      // Overlaps: the button that comes first wins.
      {510, 76, false, PanelButton::FileNum},
      {600, 240, false, PanelButton::Animate},
      {510, 76, true, PanelButton::FileNum},
      // The right edge: D reaches past 637 but the outer test stops at 638.
      {637, 350, false, PanelButton::D},
      {638, 350, false, std::nullopt},
      // The left edge is strict outside and inclusive inside.
      {503, 35, false, std::nullopt},
      {504, 35, false, PanelButton::New},
      {535, 35, false, PanelButton::New},
      {536, 35, false, std::nullopt},
      {551, 35, false, PanelButton::Load},
      {583, 44, false, PanelButton::Load},
      {584, 44, false, std::nullopt},
      // Top and bottom of the outer test.
      {560, 30, false, std::nullopt},
      {560, 31, false, PanelButton::Load},
      {600, 358, false, std::nullopt},
      {520, 488, false, std::nullopt},
      // Inclusive corners of single slots.
      {543, 330, false, PanelButton::LSM},
      {567, 343, false, PanelButton::LSM},
      {568, 343, false, std::nullopt},
      {623, 358, false, PanelButton::CW},
      {624, 350, false, std::nullopt},
      {520, 312, false, PanelButton::EntryLine},
      {520, 313, false, std::nullopt},
      // The right button sees only the upper panel and Load..LoadFme.
      {510, 283, true, PanelButton::Loop},
      {510, 284, true, std::nullopt},
      {510, 290, true, std::nullopt},
      {510, 290, false, PanelButton::ExtractFme},
      {550, 335, true, std::nullopt},
      {550, 335, false, PanelButton::LSM},
      {520, 60, true, PanelButton::FileNum},
  };
  // Point (600, 358) misses because it falls between the slots that end at x = 599 and start at x
  // = 607; row 358 itself still answers, as CW at (623, 358) shows.
  for (const auto& c : kCases) {
    EXPECT_EQ(ButtonAt(ed, c.x, c.y, c.right ? MouseButton::kRight : MouseButton::kLeft), c.button)
        << c.x << ", " << c.y << (c.right ? " right" : " left");
  }
}

}  // namespace
}  // namespace brixo
