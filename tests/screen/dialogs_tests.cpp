/*
 * Runs the confirm box, the message box, the button-release wait and the key decoder against
 * scripted input. Each dialog test builds a rig from a script of mouse events, paints a pattern
 * where the box will open and calls the dialog, which consumes the script until a click ends it.
 * The last MouseX then tells which click that was. Script order matters, since the opening release
 * wait takes the first events.
 */
#include <gtest/gtest.h>

#include <string>

#include "screen/dialogs.h"
#include "screen/geometry.h"
#include "screen/screen_match.h"
#include "support/png_reader.h"
#include "support/rig.h"

namespace brixo {
namespace {

using test::Filled;
using test::SameArea;
using test::ShowsText;

// Both box colours lie above the 0 to 249 that PaintUnderBox draws, so pattern pixels cannot pass
// for text or its background.
constexpr int kCyan = 255;
constexpr int kGrey = 254;

// A 640 x 480 screen with a pattern under the dialog box, so that a restore
// that is off by a pixel shows.
void PaintUnderBox(platform::Kit& kit) {
  kit.SetMode640();
  for (int y = 70; y < 120; ++y) {
    // Neighbours differ by 7 across and 3 down, modulo 250: (530, 70) gets 3920 % 250 = 170, the
    // pixel to its right 177 and the one below 173.
    for (int x = 530; x < 640; ++x) kit.DrawPoint(1, (x * 7 + y * 3) % 250, x, y);
  }
}

struct ConfirmCase {
  const char* script;  // after a first move that the release wait takes
  Answer answer;
  int answered_at_x;  // MouseX of the click that answered
};

TEST(ConfirmDialogTest, OnlyALeftClickInsideAZoneAnswers) {
  // Yes is accepted at x 541 and 587, No at 590 and 636, with y from 94 to 106. Each rejected
  // click is followed by one in the opposite zone, so wrongly accepting the first would change
  // both the answer and MouseX.
  const ConfirmCase kCases[] = {
      {"click 541 100", Answer::kYes, 541},
      {"click 587 94", Answer::kYes, 587},
      {"click 636 100", Answer::kNo, 636},
      {"click 590 106", Answer::kNo, 590},
      {"click 540 100\nclick 636 100", Answer::kNo, 636},
      {"click 588 100\nclick 636 100", Answer::kNo, 636},
      {"click 589 100\nclick 541 100", Answer::kYes, 541},
      {"click 637 100\nclick 541 100", Answer::kYes, 541},
      {"click 541 93\nclick 636 100", Answer::kNo, 636},
      {"click 541 107\nclick 636 100", Answer::kNo, 636},
      {"click 600 85\nclick 541 100", Answer::kYes, 541},
      {"rclick 541 100\nclick 636 100", Answer::kNo, 636},
      {"press 541 100 both\nrelease\nclick 636 100", Answer::kNo, 636},
      {"press 541 100 middle\nrelease\nclick 636 100", Answer::kNo, 636},
  };
  for (const auto& c : kCases) {
    test::Rig rig(std::string("move 0 0\n") + c.script + "\n");
    PaintUnderBox(*rig.kit);
    BuildScreenTables(*rig.ed);
    EXPECT_EQ(ConfirmDialog(*rig.ed, "  Quit  "), c.answer) << c.script;
    EXPECT_EQ(rig.ed->input.MouseX, c.answered_at_x) << c.script;
    EXPECT_FALSE(rig.kit->mouse_visible()) << c.script;
  }
}

TEST(ConfirmDialogTest, AButtonHeldWhenTheBoxOpensDoesNotAnswer) {
  // The press lies in the Yes zone, so a dialog that skipped the release wait would answer Yes.
  test::Rig rig("press 541 100 left\nhold 5\nrelease\nclick 636 100\n");
  PaintUnderBox(*rig.kit);
  EXPECT_EQ(ConfirmDialog(*rig.ed, "OvrWrite"), Answer::kNo);
  EXPECT_EQ(rig.ed->input.MouseX, 636);
}

TEST(ConfirmDialogTest, DrawsTheBoxAndRestoresTheScreenUnderIt) {
  test::TempDir dir;
  const std::string shot = dir.path() + "/box.png";
  test::Rig rig("move 0 0\nshot " + shot + "\nclick 541 100\n");
  PaintUnderBox(*rig.kit);
  // Copied after painting and before the dialog, this serves both the restore check and the check
  // that the open box spares its surroundings.
  platform::Display before = rig.kit->display();
  ConfirmDialog(*rig.ed, "SameNum?");
  EXPECT_TRUE(SameArea(test::View(rig.kit->display()), test::View(before), 530, 70, 639, 119));

  test::IndexedImage open;
  ASSERT_TRUE(test::ReadIndexedPng(shot, &open));
  const auto s = test::View(open);
  EXPECT_TRUE(ShowsText(s, "ARE YOU SURE", 540, 79, kCyan, kGrey));
  EXPECT_TRUE(ShowsText(s, "Y", 540, 93, kCyan, kGrey));
  EXPECT_TRUE(ShowsText(s, "SameNum?", 556, 93, kCyan, 0));
  EXPECT_TRUE(ShowsText(s, "N", 628, 93, kCyan, kGrey));
  // The box stops at (636, 107): the pattern beside and below it is untouched.
  EXPECT_TRUE(SameArea(s, test::View(before), 637, 79, 639, 107));
  EXPECT_TRUE(SameArea(s, test::View(before), 540, 108, 636, 119));
}

struct MessageCase {
  const char* script;
  int dismissed_at_x;
};

TEST(MessageDialogTest, OnlyALeftClickStrictlyInsideTheBoxDismissesIt) {
  // Accepted corners are (541, 80) and (633, 106); 540, 634, 79 and 107 are each one pixel out.
  // Follow-up clicks use another x, so MouseX shows which click dismissed the box.
  const MessageCase kCases[] = {
      {"click 541 80", 541},
      {"click 633 106", 633},
      {"click 634 100\nclick 600 100", 600},
      {"click 540 100\nclick 600 100", 600},
      {"click 600 79\nclick 601 100", 601},
      {"click 600 107\nclick 602 100", 602},
      {"rclick 600 100\nclick 603 100", 603},
      {"press 600 100 both\nrelease\nclick 604 100", 604},
  };
  for (const auto& c : kCases) {
    test::Rig rig(std::string("move 0 0\n") + c.script + "\n");
    PaintUnderBox(*rig.kit);
    MessageDialog(*rig.ed, "File is not ", "in directory");
    EXPECT_EQ(rig.ed->input.MouseX, c.dismissed_at_x) << c.script;
    EXPECT_FALSE(rig.kit->mouse_visible()) << c.script;
  }
}

TEST(MessageDialogTest, ShortLinesAreDrawnOverBlankedLinesAndTheScreenIsRestored) {
  test::TempDir dir;
  const std::string shot = dir.path() + "/message.png";
  // The wait takes the press and release, although they are inside the box, so it is still open
  // for the shot.
  test::Rig rig("press 600 100 left\nrelease\nshot " + shot + "\nclick 600 100\n");
  PaintUnderBox(*rig.kit);
  platform::Display before = rig.kit->display();
  MessageDialog(*rig.ed, "  7.PAC   ", "Doesnt Exist");
  EXPECT_TRUE(SameArea(test::View(rig.kit->display()), test::View(before), 530, 70, 639, 119));

  test::IndexedImage open;
  ASSERT_TRUE(test::ReadIndexedPng(shot, &open));
  // The 10 characters passed are expected as 12, padded with blanks to the width of the second
  // line.
  EXPECT_TRUE(ShowsText(test::View(open), "  7.PAC     ", 540, 79, kCyan, kGrey));
  EXPECT_TRUE(ShowsText(test::View(open), "Doesnt Exist", 540, 93, kCyan, kGrey));
}

TEST(WaitButtonReleaseTest, PollsAtLeastOnceAndReturnsOnlyWithNoButtonDown) {
  test::Rig idle("move 7 8\n");
  WaitButtonRelease(*idle.ed);
  EXPECT_EQ(idle.ed->input.MouseX, 7);
  EXPECT_EQ(idle.ed->input.MouseY, 8);

  // The release carries no position, so MouseX keeps the 30 of the move made while the button was
  // down.
  test::Rig held("press 10 20 right\nhold 4\nmove 30 40\nrelease\nmove 50 60\n");
  WaitButtonRelease(*held.ed);
  EXPECT_EQ(held.ed->input.MouseButtons, 0);
  EXPECT_EQ(held.ed->input.MouseX, 30);
  ReadMouse(*held.ed);
  EXPECT_EQ(held.ed->input.MouseX, 50);  // the event after the release is still there
}

TEST(KeyCodeTest, CharactersGiveTheirCodeAndExtendedKeysMinusTheScanCode) {
  EXPECT_EQ(KeyCodeOf(""), 0);
  EXPECT_EQ(KeyCodeOf("A"), 65);
  EXPECT_EQ(KeyCodeOf("\x1b"), 27);
  // The explicit length 2 keeps the leading zero byte, which would otherwise end the string at
  // once. K is 75, hence -75.
  EXPECT_EQ(KeyCodeOf(std::string("\0K", 2)), -75);
  EXPECT_EQ(KeyCodeOf(std::string("\0M", 2)), -77);
  // The byte must be read as unsigned: as a signed char it would give -23 and look like an
  // extended key.
  EXPECT_EQ(KeyCodeOf("\xe9"), 233);
}

}  // namespace
}  // namespace brixo
