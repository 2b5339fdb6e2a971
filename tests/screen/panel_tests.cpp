/*
 * Draws the editor's panel on a 640 x 480 screen and checks the pixels it leaves. Text is checked
 * through ShowsText, fields and frame lines through Filled, and the swatch outline through single
 * points. The tests set values in the editor, call a drawing function and then read the screen.
 * The outline depends on the order of calls, because it is put on by XOR: a second drawing at the
 * same swatch takes it off again. The last tests draw over an existing panel to show that old
 * characters are covered.
 */
#include <gtest/gtest.h>

#include "screen/buttons.h"
#include "screen/geometry.h"
#include "screen/panel.h"
#include "screen/screen_match.h"
#include "support/rig.h"

namespace brixo {
namespace {

using test::Filled;
using test::ShowsText;

// XOR of the two panel colours gives 254 ^ 255 = 1, which is what an outlined swatch holds on its
// grey lines.
constexpr int kCyan = 255;
constexpr int kGrey = 254;

class PanelTest : public ::testing::Test {
 protected:
  // Drawing needs the graphics mode, and SwatchEdge needs the tables, so both are ready before a
  // test body runs.
  void SetUp() override {
    rig.kit->SetMode640();
    BuildScreenTables(ed);
  }
  test::ScreenView Screen() const { return test::View(rig.kit->display()); }
  // The colour of a swatch's outline at the middle of its left edge.
  int SwatchEdge(int i) const {
    // A point 3 below the top keeps clear of the corners, where up to four swatches meet. The edge
    // is still shared with the swatch to the left, so marking that neighbour would change the same
    // pixel.
    const Rect& r = ed.layout.SwatchRects[i];
    return rig.kit->GetPoint(r.x1, r.y1 + 3);
  }
  test::Rig rig;
  Editor& ed = *rig.ed;
};

// The three forms differ in their blanks: one before the digits, one on each side, or one after. A
// blank after the digits lets a shorter number cover the last digit of a longer one.
TEST(PanelNumbers, FormsOfTheNumberFields) {
  EXPECT_EQ(PlainNumber(5), " 5");
  EXPECT_EQ(PlainNumber(200), " 200");
  EXPECT_EQ(PlainNumberTrailing(12), " 12 ");
  EXPECT_EQ(DigitsBlank(63), "63 ");
  EXPECT_EQ(DigitsBlank(0), "0 ");
}

// The interior leaves out one pixel on each side: swatch 0 spans x = 472 to 479 and shows its
// colour from 473 to 478.
TEST_F(PanelTest, SwatchesShowTheirColourInsideAGreyGrid) {
  ed.colour.CurrentColour = 9;
  DrawPanel(ed);
  for (int i : {0, 1, 4, 9, 100, 253, 254, 255}) {
    const Rect& r = ed.layout.SwatchRects[i];
    EXPECT_TRUE(Filled(Screen(), i, r.x1 + 1, r.y1 + 1, r.x2 - 1, r.y2 - 1)) << "swatch " << i;
    EXPECT_TRUE(Filled(Screen(), kGrey, r.x1, r.y1, r.x2, r.y1)) << "swatch " << i;
    EXPECT_TRUE(Filled(Screen(), kGrey, r.x2, r.y1, r.x2, r.y2)) << "swatch " << i;
  }
  // The first drawing only records the mark; no outline is drawn yet.
  EXPECT_EQ(ed.colour.MarkedSwatch, 9);
  EXPECT_EQ(SwatchEdge(9), kGrey);
}

// DrawColourPanel XORs the outline at MarkedSwatch and then records CurrentColour there. The first
// call records 20 and the second outlines it. Once both values are equal, each further call flips
// the same outline. Swatches 20 and 42 have no common edge, so neither changes the pixels read for
// the other.
TEST_F(PanelTest, MarkTogglesAtTheRecordedSwatchAndFollowsTheCurrentColour) {
  ed.colour.CurrentColour = 20;
  DrawPanel(ed);
  DrawColourPanel(ed);  // the second start-up call puts the outline on
  EXPECT_EQ(SwatchEdge(20), kGrey ^ kCyan);
  const Rect& r = ed.layout.SwatchRects[20];
  EXPECT_EQ(rig.kit->GetPoint(r.x2, r.y2), kGrey ^ kCyan);
  EXPECT_EQ(rig.kit->GetPoint(r.x1 + 3, r.y1 + 3), 20);  // the interior is untouched

  // A swatch click: the caller XORs the new outline, then the panel removes the old.
  const Rect& n = ed.layout.SwatchRects[42];
  // This box is needed because the call below toggles only the recorded swatch, 20, before it
  // records 42. Without it, 42 would have no outline until the call after that.
  rig.kit->DrawBox(2, kCyan, n.x1, n.y1, n.x2, n.y2);
  ed.colour.CurrentColour = 42;
  DrawColourPanel(ed);
  EXPECT_EQ(SwatchEdge(20), kGrey);
  EXPECT_EQ(SwatchEdge(42), kGrey ^ kCyan);
  EXPECT_EQ(ed.colour.MarkedSwatch, 42);

  // Uncompleted calls toggle the outline off and on again.
  DrawColourPanel(ed);
  EXPECT_EQ(SwatchEdge(42), kGrey);
  DrawColourPanel(ed);
  EXPECT_EQ(SwatchEdge(42), kGrey ^ kCyan);
}

// The blocks repeat every 28 rows: labels at 15, 43, 71 and 99, with the numbers 13 lower. Three
// characters of 8 pixels cover x = 445 to 468, so column 469 shows the box behind the text and
// nothing of the text itself.
TEST_F(PanelTest, ColourColumnShowsLabelsLevelsNumberAndSample) {
  ed.colour.CurrentColour = 7;
  ed.colour.CurrentRed = 10;
  ed.colour.CurrentGreen = 0;
  ed.colour.CurrentBlue = 63;
  DrawColourPanel(ed);
  const auto s = Screen();
  EXPECT_TRUE(ShowsText(s, "Red", 445, 15, kCyan, kGrey));
  EXPECT_TRUE(ShowsText(s, "10 ", 445, 28, kCyan, kGrey));
  EXPECT_TRUE(ShowsText(s, "Grn", 445, 43, kCyan, kGrey));
  EXPECT_TRUE(ShowsText(s, "0 ", 445, 56, kCyan, kGrey));
  EXPECT_TRUE(ShowsText(s, "Blu", 445, 71, kCyan, kGrey));
  EXPECT_TRUE(ShowsText(s, "63 ", 445, 84, kCyan, kGrey));
  EXPECT_TRUE(ShowsText(s, "CLR", 445, 99, kCyan, kGrey));
  EXPECT_TRUE(ShowsText(s, "7  ", 445, 112, kCyan, kGrey));
  EXPECT_TRUE(Filled(s, 7, 445, 127, 469, 153));
  // Zone boxes reach the column's right edge and leave one black line between them.
  EXPECT_TRUE(Filled(s, kGrey, 469, 15, 469, 41));
  EXPECT_TRUE(Filled(s, kGrey, 469, 43, 469, 69));
  EXPECT_TRUE(Filled(s, kGrey, 469, 71, 469, 97));
  EXPECT_TRUE(Filled(s, kGrey, 469, 99, 469, 125));
  EXPECT_TRUE(Filled(s, 0, 445, 42, 469, 42));
  EXPECT_TRUE(Filled(s, 0, 445, 70, 469, 70));
  EXPECT_TRUE(Filled(s, 0, 445, 98, 469, 98));
  EXPECT_TRUE(Filled(s, 0, 445, 126, 469, 126));
}

// Both numbers lose digits on the second call: 10 becomes 9 and 255 becomes 5. Comparing three
// cells catches any digit left over from the first call.
TEST_F(PanelTest, ShorterNumbersEraseLongerOnesInTheColourColumn) {
  ed.colour.CurrentColour = 255;
  ed.colour.CurrentRed = 10;
  DrawColourPanel(ed);
  ed.colour.CurrentColour = 5;
  ed.colour.CurrentRed = 9;
  DrawColourPanel(ed);
  EXPECT_TRUE(ShowsText(Screen(), "9  ", 445, 28, kCyan, kGrey));
  EXPECT_TRUE(ShowsText(Screen(), "5  ", 445, 112, kCyan, kGrey));
  EXPECT_TRUE(Filled(Screen(), 5, 445, 127, 469, 153));
}

TEST_F(PanelTest, BordersOfGridAndPreviewAreCyanOutlines) {
  DrawColourPanel(ed);
  const auto s = Screen();
  EXPECT_TRUE(Filled(s, kCyan, 536, 75, 639, 75));
  EXPECT_TRUE(Filled(s, kCyan, 536, 178, 639, 178));
  EXPECT_TRUE(Filled(s, kCyan, 536, 75, 536, 178));
  EXPECT_TRUE(Filled(s, kCyan, 639, 75, 639, 178));
  EXPECT_TRUE(Filled(s, 0, 537, 76, 638, 177));
  EXPECT_TRUE(Filled(s, kCyan, 0, 0, 396, 0));
  EXPECT_TRUE(Filled(s, kCyan, 0, 396, 396, 396));
  EXPECT_TRUE(Filled(s, kCyan, 0, 0, 0, 396));
  EXPECT_TRUE(Filled(s, kCyan, 396, 0, 396, 396));
  EXPECT_TRUE(Filled(s, 0, 1, 1, 395, 395));
}

// Full rows have 17 characters of 8 pixels and cover x = 503 to 638. Number fields start 11
// characters in, at 503 + 88 = 591. The values are set before DrawPanel, since the rows show what
// the editor holds at that moment.
TEST_F(PanelTest, PanelRowsAndTheirNumberFields) {
  ed.files.FileNumber = 200;
  ed.store.CurrentFrame = 32;
  ed.store.InsertTarget = 5;
  ed.anim.AnimStart = 12;
  ed.anim.AnimEnd = 31;
  ed.anim.AnimDelay = 0;
  ed.anim.AnimLoops = 50;
  DrawPanel(ed);
  const auto s = Screen();
  struct Row {
    const char* text;
    int x, y;
  };
  const Row kRows[] = {
      {" New--Load--Save ", 503, 30},
      {"File Num", 503, 60},
      {" 200", 591, 60},
      {"Eras", 503, 75},
      {"FClr", 503, 90},
      {"Grid", 503, 105},
      {"Prev", 503, 120},
      {"AnPr", 503, 135},
      {"PAL ", 503, 150},
      {"Quit", 503, 165},
      {"   Frame", 503, 180},
      {" 32 ", 591, 180},
      {"   Insert", 503, 195},
      {" 5    ", 591, 195},
      {"  Insert Frame   ", 503, 210},
      {"     Animate     ", 503, 225},
      {"   12  to   31   ", 503, 240},
      {"   Delay", 503, 255},
      {" 0    ", 591, 255},
      {"   Loop", 503, 270},
      {" 50   ", 591, 270},
      {" Extract to .FME ", 503, 285},
      {"Load FME to Frame", 503, 315},
      {"Flip LSM UDM CCW ", 503, 330},
      {"Flip RSM RLM CW D", 503, 345},
  };
  // ShowsText names the text and its position when it fails, so the loop adds no message of its
  // own.
  for (const auto& row : kRows) EXPECT_TRUE(ShowsText(s, row.text, row.x, row.y, kCyan, kGrey));
  // The number after " 200" ends at x = 622; the row's blanks follow.
  EXPECT_TRUE(ShowsText(s, "  ", 623, 60, kCyan, kGrey));
  EXPECT_TRUE(ShowsText(s, "VELDRAKE Brixo 95", 445, 0, kCyan, 0));
  // A title of zero bytes and the entry line are plain grey fields.
  EXPECT_TRUE(Filled(s, kGrey, 503, 45, 638, 58));
  // The field is 17 cells of 8 x 14 pixels, so it ends at x = 503 + 136 - 1 = 638 and y = 313.
  EXPECT_TRUE(Filled(s, kGrey, 503, 300, 638, 313));
}

// Six cells are compared, x = 591 to 638, so the rest of the field has to be blank as well.
TEST_F(PanelTest, FileNumberZeroIsABlankAndADigit) {
  DrawPanel(ed);
  EXPECT_TRUE(ShowsText(Screen(), " 0    ", 591, 60, kCyan, kGrey));
}

// The 10 cells after Dragons have to show as blanks, which makes up the 17 of the field. After the
// second drawing only the two new characters are compared, not what follows them.
TEST_F(PanelTest, TitleIsDrawnInTheTitleField) {
  ed.files.PacTitle = FixedText("Dragons", 17);
  DrawPanel(ed);
  EXPECT_TRUE(ShowsText(Screen(), "Dragons          ", 503, 45, kCyan, kGrey));
  DrawTitleField(ed, "Ab");
  EXPECT_TRUE(ShowsText(Screen(), "Ab", 503, 45, kCyan, kGrey));
}

// Slot 12 and then 1 has to leave a blank where the 2 stood. File number 200 and then 7 has to
// clear two old digits.
TEST_F(PanelTest, ReadoutsOverwriteTheLongerNumberBeforeThem) {
  DrawPanel(ed);
  ed.store.CurrentFrame = 12;
  DrawSlotReadout(ed);
  ed.store.CurrentFrame = 1;
  DrawSlotReadout(ed);
  EXPECT_TRUE(ShowsText(Screen(), " 1  ", 591, 180, kCyan, kGrey));
  ed.files.FileNumber = 200;
  DrawFileNumberReadout(ed);
  ed.files.FileNumber = 7;
  DrawFileNumberReadout(ed);
  EXPECT_TRUE(ShowsText(Screen(), " 7    ", 591, 60, kCyan, kGrey));
}

// Pressed text swaps the two colours, and a normal drawing at the same point covers it, since each
// cell is drawn with its background. File Num ends at x = 566, so the number at 591 must keep its
// normal colours.
TEST_F(PanelTest, LabelsPressedAreInvertedAndRestoredAtTheSamePoint) {
  DrawPanel(ed);
  DrawButtonLabel(ed, PanelButton::Quit, TextLook::kPressed);
  EXPECT_TRUE(ShowsText(Screen(), "Quit", 503, 165, kGrey, kCyan));
  DrawButtonLabel(ed, PanelButton::Quit, TextLook::kNormal);
  EXPECT_TRUE(ShowsText(Screen(), "Quit", 503, 165, kCyan, kGrey));
  DrawPanelText(ed, "File Num", 503, 60, TextLook::kPressed);
  EXPECT_TRUE(ShowsText(Screen(), "File Num", 503, 60, kGrey, kCyan));
  EXPECT_TRUE(ShowsText(Screen(), " 0", 591, 60, kCyan, kGrey));  // only its own characters
}

}  // namespace
}  // namespace brixo
