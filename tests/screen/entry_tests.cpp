/*
 * Feeds scripted keys to EnterText and checks the returned text, how the entry ended and the
 * pixels it leaves. The expected field is drawn separately on a fresh display, from the result
 * text and the cursor cell, and compared with the rig's screen. Two further tests pin down that
 * the entry leaves the mouse state and mouse events alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "screen/dialogs.h"
#include "screen/screen_match.h"
#include "support/rig.h"

namespace brixo {
namespace {

struct EntryCase {
  std::string start;
  int length;
  std::string script;
  std::string result;  // the entry's text on return
  bool accepted;       // ended with Enter
  int cursor;          // the cell the cursor bar is left on, 0 for none
};

// Moves the cursor from cell 1 to cell 8, the last one of an 8-character field.
const std::string kRight7 =
    "key Right\nkey Right\nkey Right\nkey Right\nkey Right\nkey Right\nkey Right\n";

// The field as it must stand after the entry: the text in its cells and the
// XOR bar under the cursor's cell.
platform::Display ExpectedField(const EntryCase& c, int x, int y, int fg, int bg) {
  // The text goes in before the bar, because the XOR has to invert pixels that are already there.
  // FixedText fills the cells that the trimmed result no longer covers.
  platform::Display d;
  d.SetMode640();
  d.FillBox(1, bg, x, y, x + 8 * c.length - 1, y + 13);
  d.DrawText(1, fg, bg, FixedText(c.result, static_cast<std::size_t>(c.length)), x, y);
  // Cells count from 1 and the bar is nine pixels wide: at x 503, cell 1 gives 503 to 511 and cell
  // 8 gives 559 to 567, one column past the field.
  if (c.cursor > 0) d.FillBox(2, fg, x + 8 * c.cursor - 8, y + 11, x + 8 * c.cursor, y + 12);
  return d;
}

TEST(EnterTextTest, KeySequencesEditTheFieldByOvertyping) {
  const std::string right8 = kRight7 + "key Right\n";
  // Backspace in cell 1 changes nothing, and the eighth Right stays on cell 8. X then replaces the
  // last character and moves the cursor off the field, which is cursor 0.
  const std::string cases_x = "key Backspace\n" + right8 + "type X\n";
  // Enter drops trailing blanks but keeps leading ones, while Esc returns the text at full field
  // length. Backspace steps left and blanks that cell: after ABCDEFGH, two of them leave ABCDEF
  // with the cursor on cell 7. A character typed past the end is ignored.
  const EntryCase kCases[] = {
      {"Filename", 8, "type AB\nkey Enter", "ABlename", true, 3},
      {"Filename", 8, cases_x + "key Enter", "FilenamX", true, 0},
      {"Filename", 8, cases_x + "key Left\nkey Enter", "FilenamX", true, 8},
      {"Filename", 8, right8 + "key Right\nkey Enter", "Filename", true, 8},
      {"ab", 8, "key Enter", "ab", true, 1},
      {" a ", 8, "key Enter", " a", true, 1},
      {"", 8, "key Enter", "", true, 1},
      {"ab", 8, "type X\nkey Esc", "Xb      ", false, 2},
      {"Filename", 8, "type ~\nkey F1\nkey Up\nkey Down\nkey Enter", "Filename", true, 1},
      {"Filename", 8, "type }\nkey Enter", "}ilename", true, 2},
      {"Filename", 8, "key Left\ntype Q\nkey Enter", "Qilename", true, 2},
      {"Filename", 8, "key Right\nkey Right\nkey Backspace\ntype Q\nkey Enter", "FQlename", true,
       3},
      {"Filename", 8, "type ABCDEFGH\ntype Z\nkey Enter", "ABCDEFGH", true, 0},
      {"Filename", 8, "type ABCDEFGH\nkey Backspace\nkey Enter", "ABCDEFG", true, 8},
      {"Filename", 8, "type ABCDEFGH\nkey Backspace\nkey Backspace\nkey Enter", "ABCDEF", true, 7},
      {"Filename", 8, "type ABCDEFGH\nkey Left\nkey Left\nkey Enter", "ABCDEFGH", true, 7},
      {"Filename", 8, "type A B\nkey Enter", "A Bename", true, 4},
      {"My pack", 17, "key Backspace\ntype Z\nkey Esc", "Zy pack          ", false, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE("start \"" + c.start + "\", " + c.script);
    test::Rig rig(c.script + "\n");
    rig.kit->SetMode640();
    const Entry entry = EnterText(*rig.ed, EntryField{503, 300, c.length, 255, 0}, c.start);
    EXPECT_EQ(entry.accepted, c.accepted);
    EXPECT_EQ(entry.text, c.result);
    const platform::Display expected = ExpectedField(c, 503, 300, 255, 0);
    // One column past the field for the bar's ninth pixel, one row above and below.
    EXPECT_TRUE(test::SameArea(test::View(rig.kit->display()), test::View(expected), 502, 299,
                               503 + 8 * c.length, 314));
  }
}

TEST(EnterTextTest, TheEntryNeverReadsOrShowsThePointer) {
  test::Rig rig("type A\nkey Enter\n");
  rig.kit->SetMode640();
  // No script event sets 11, so finding it afterwards shows that the mouse was not read.
  rig.ed->input.MouseX = 11;
  const bool visible = rig.kit->mouse_visible();
  EXPECT_EQ(EnterText(*rig.ed, EntryField{503, 45, 8, 255, 0}, "Filename").text, "Ailename");
  EXPECT_EQ(rig.kit->mouse_visible(), visible);
  EXPECT_EQ(rig.ed->input.MouseX, 11);
}

TEST(EnterTextTest, AMouseEventAheadOfTheKeysIsNeverTakenSoTheEntryStalls) {
  test::Rig rig("move 5 5\ntype A\nkey Enter\n");
  rig.kit->SetMode640();
  // Stays -1 if EnterText returns normally, which keeps that outcome apart from the exit with
  // status 3 that the stalled script raises.
  int status = -1;
  try {
    EnterText(*rig.ed, EntryField{503, 300, 8, 0, 0}, "Filename");
  } catch (const platform::ProgramExit& e) {
    status = e.status;
  }
  EXPECT_EQ(status, 3);
}

}  // namespace
}  // namespace brixo
