// The headless script: parsing of every event kind and of bad lines, and the
// order in which the polls take events, run shots, end and stall.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/headless_host.h"
#include "support/png_reader.h"
#include "support/rig.h"

namespace brixo::platform {
namespace {

using namespace std::string_literals;
using Kind = ScriptEvent::Kind;

// What a test expects of one parsed event.
struct Expected {
  // The builders below fill these members by position, so a member moved or inserted here would
  // put their values in the wrong place. The defaults are checked too: a field that an event kind
  // does not use must come out of the parser as 0 or empty.
  Kind kind;
  int line = 1;
  int x = 0, y = 0, buttons = 0, count = 0;
  std::string key = {};
  std::string path = {};
};

Expected Move(int x, int y, int line = 1) { return {Kind::Move, line, x, y}; }
Expected Press(int x, int y, int buttons, int line = 1) {
  return {Kind::Press, line, x, y, buttons};
}
Expected Release(int line = 1) { return {Kind::Release, line}; }
// Hold and Shot fix the line at 1, so they fit one-line scripts only.
Expected Hold(int count) { return {Kind::Hold, 1, 0, 0, 0, count}; }
Expected Key(std::string key, int line = 1) { return {Kind::Key, line, 0, 0, 0, 0, key}; }
Expected Shot(std::string path) { return {Kind::Shot, 1, 0, 0, 0, 0, {}, path}; }

struct ParseCase {
  std::string script;
  // An empty list means the script is valid but yields no event, which is not the same as a failed
  // parse.
  std::vector<Expected> events;
};

// Buttons form a mask: left is 1, right 2, middle 4, so "both" is 1 + 2 = 3. A click expands to a
// press and a release, and "type" to one key event per character, spaces at either end included.
TEST(ScriptParse, EveryEventKind) {
  // The arrow and function keys are two bytes, a NUL and a code. Their literals need the s suffix,
  // since a std::string built from a plain literal would stop at the NUL. In the "key" case with
  // two spaces, the first separates and the second is the key itself.
  const ParseCase cases[] = {
      {"move 10 20", {Move(10, 20)}},
      {"move -5 700", {Move(-5, 700)}},
      {"press 1 2 left", {Press(1, 2, 1)}},
      {"press 3 4 right", {Press(3, 4, 2)}},
      {"press 5 6 middle", {Press(5, 6, 4)}},
      {"press 7 8 both", {Press(7, 8, 3)}},
      {"release", {Release()}},
      {"click 30 40", {Press(30, 40, 1), Release()}},
      {"rclick 30 40", {Press(30, 40, 2), Release()}},
      {"hold 3", {Hold(3)}},
      {"key a", {Key("a")}},
      {"key #", {Key("#")}},
      {"key  ", {Key(" ")}},
      {"key Esc", {Key("\x1b")}},
      {"key Enter", {Key("\r")}},
      {"key Backspace", {Key("\b")}},
      {"key Left", {Key("\0\x4b"s)}},
      {"key Right", {Key("\0\x4d"s)}},
      {"key Up", {Key("\0\x48"s)}},
      {"key Down", {Key("\0\x50"s)}},
      {"key F1", {Key("\0\x3b"s)}},
      {"key F10", {Key("\0\x44"s)}},
      {"key F", {Key("F")}},
      {"type a b", {Key("a"), Key(" "), Key("b")}},
      {"type  x ", {Key(" "), Key("x"), Key(" ")}},
      {"type ", {}},
      {"shot out/a b.png", {Shot("out/a b.png")}},
      {"close", {{Kind::Close}}},
      {"  move 1 2  ", {Move(1, 2)}},
      {"move 1 2\r", {Move(1, 2)}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE("script: " + c.script);
    std::string error;
    const auto events = ParseScript(c.script, &error);
    // Both checks must stop the test on failure: the first guards the dereference of events, the
    // second the indexing in the loop.
    ASSERT_TRUE(events.has_value()) << error;
    ASSERT_EQ(events->size(), c.events.size());
    for (std::size_t i = 0; i < c.events.size(); ++i) {
      const ScriptEvent& got = (*events)[i];
      const Expected& want = c.events[i];
      EXPECT_EQ(got.kind, want.kind) << i;
      EXPECT_EQ(got.line, want.line) << i;
      EXPECT_EQ(got.x, want.x) << i;
      EXPECT_EQ(got.y, want.y) << i;
      EXPECT_EQ(got.buttons, want.buttons) << i;
      EXPECT_EQ(got.count, want.count) << i;
      EXPECT_EQ(got.key, want.key) << i;
      EXPECT_EQ(got.path, want.path) << i;
    }
  }
}

TEST(ScriptParse, CommentsAndBlankLinesKeepLineNumbers) {
  const auto events =
      test::Script("# a comment\n\nmove 1 2\n   \n  # indented\r\nclick 3 4\nkey x\n");
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].line, 3);
  EXPECT_EQ(events[1].line, 6);
  EXPECT_EQ(events[2].line, 6);
  EXPECT_EQ(events[3].line, 7);
  EXPECT_TRUE(test::Script("").empty());
}

// Words and key names are case-sensitive, so "Move" and "key esc" fail. Numbers must be whole,
// missing or extra arguments are refused, and a hold needs a count of at least 1.
TEST(ScriptParse, BadLinesNameTheirLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"jump 1 2", "line 1: "},
      {"move 1", "line 1: "},
      {"move 1 2 3", "line 1: "},
      {"move a 2", "line 1: "},
      {"move 1.5 2", "line 1: "},
      {"press 1 2", "line 1: "},
      {"press 1 2 up", "line 1: "},
      {"click 1", "line 1: "},
      {"release now", "line 1: "},
      {"hold", "line 1: "},
      {"hold 0", "line 1: "},
      {"hold x", "line 1: "},
      {"key", "line 1: "},
      {"key Foo", "line 1: "},
      {"key F11", "line 1: "},
      {"key F0", "line 1: "},
      {"key esc", "line 1: "},
      {"type tab\there", "line 1: "},
      {"shot", "line 1: "},
      {"shot   ", "line 1: "},
      {"close now", "line 1: "},
      {"Move 1 2", "line 1: "},
      {"# ok\nmove 1 2\n\nfly", "line 4: "},
      {"move 1 2\r\nkey x\r\nbad\r\n", "line 3: "},
  };
  for (const auto& [script, prefix] : cases) {
    SCOPED_TRACE("script: " + script);
    std::string error;
    EXPECT_FALSE(ParseScript(script, &error).has_value());
    // Searching backwards from position 0 can only match at the very start, so this tests that the
    // message begins with the prefix.
    EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
    EXPECT_GT(error.size(), prefix.size()) << "no reason given";
  }
}

// A host over a script, with a display in 640 x 480 for the shots.
class HostTest : public ::testing::Test {
 protected:
  // Replaces the host, and with it the queue and the permission to end. The mouse state and the
  // display carry over from an earlier load in the same test.
  void Load(std::string_view script) {
    host_ = std::make_unique<HeadlessHost>(test::Script(script));
  }
  // Feeds the last state back in, because an event may change only part of it: a release keeps the
  // position. When the poll throws, state_ keeps its old value.
  MouseState Mouse() { return state_ = host_->PollMouse(display_, state_); }
  std::string Key() { return host_->PollKey(display_); }

  // No mode is set here. A test that wants an image from a shot must call SetMode640 first, and
  // the text mode test relies on that call being absent.
  Display display_;
  MouseState state_;
  std::unique_ptr<HeadlessHost> host_;
};

TEST_F(HostTest, EachPollTakesOnlyItsOwnKind) {
  Load("key a\nmove 3 4\nkey b\nkey c");
  EXPECT_EQ(Mouse().x, 0);  // a key at the head: the mouse poll skips nothing
  EXPECT_EQ(Mouse().x, 0);
  EXPECT_EQ(Key(), "a");
  EXPECT_EQ(Key(), "");  // a mouse event at the head: no key
  const MouseState moved = Mouse();
  EXPECT_EQ(moved.x, 3);
  EXPECT_EQ(moved.y, 4);
  EXPECT_EQ(Key(), "b");
  EXPECT_EQ(Key(), "c");
}

// Each poll takes one event, so the six script lines give seven states, the click needing two. A
// press adds its button to those already down: right after left gives 1 | 2 = 3.
TEST_F(HostTest, ButtonsFollowPressMoveAndRelease) {
  Load("press 10 20 left\nmove 11 21\npress 12 22 right\nrelease\nclick 5 6\npress 1 1 both");
  const int want[][3] = {{10, 20, 1}, {11, 21, 1}, {12, 22, 3}, {12, 22, 0},
                         {5, 6, 1},   {5, 6, 0},   {1, 1, 3}};
  for (const auto& w : want) {
    const MouseState s = Mouse();
    EXPECT_EQ(s.x, w[0]);
    EXPECT_EQ(s.y, w[1]);
    EXPECT_EQ(s.buttons, w[2]);
  }
}

// The hold blocks the key behind it until three mouse polls have passed. The third uses it up, so
// the next key poll gets "k".
TEST_F(HostTest, HoldSeesTheStateUnchangedForItsMousePolls) {
  Load("press 7 8 left\nhold 3\nkey k\nrelease");
  EXPECT_EQ(Mouse().buttons, 1);
  EXPECT_EQ(Key(), "");  // a key poll takes no step of the hold
  for (int i = 0; i < 3; ++i) {
    const MouseState s = Mouse();
    EXPECT_EQ(s.buttons, 1) << i;
    EXPECT_EQ(s.x, 7) << i;
  }
  EXPECT_EQ(Key(), "k");
  EXPECT_EQ(Mouse().buttons, 0);
}

TEST_F(HostTest, ShotAtTheHeadRunsBeforeThePollTakesAnything) {
  test::TempDir dir;
  display_.SetMode640();
  Load("move 1 1\nshot a.png\nshot b.png\nmove 2 2\nshot c.png\nkey x");
  display_.DrawPoint(kSet, 5, 0, 0);
  Mouse();  // takes the first move; the shots are not at the head yet
  EXPECT_FALSE(std::filesystem::exists("a.png"));
  // The corner pixel is recoloured before each poll, so the colour in a file tells which poll
  // wrote it. Colour 5 must appear in none, as no shot runs during the first poll.
  display_.DrawPoint(kSet, 9, 0, 0);
  EXPECT_EQ(Mouse().x, 2);  // both shots first, then the move
  display_.DrawPoint(kSet, 11, 0, 0);
  EXPECT_EQ(Key(), "x");  // a key poll runs a shot at the head too
  const std::pair<const char*, int> shots[] = {{"a.png", 9}, {"b.png", 9}, {"c.png", 11}};
  for (const auto& [name, colour] : shots) {
    test::IndexedImage image;
    ASSERT_TRUE(test::ReadIndexedPng(name, &image)) << name;
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 480);
    EXPECT_EQ(image.at(0, 0), colour) << name;
  }
}

// Passing the close only sets a flag in the host, and the same poll goes on to the next event. The
// flag outlives further polls until TakeCloseRequest returns true once and clears it.
TEST_F(HostTest, CloseAtTheHeadStaysRequestedUntilTaken) {
  Load("move 1 1\nclose\nkey x\nmove 2 2");
  Mouse();
  EXPECT_FALSE(host_->CloseRequested());  // not at the head yet
  EXPECT_EQ(Key(), "x");                  // a key poll takes the close first
  EXPECT_TRUE(host_->CloseRequested());
  EXPECT_EQ(Mouse().x, 2);
  EXPECT_TRUE(host_->CloseRequested()) << "a poll does not take the request";
  EXPECT_TRUE(host_->TakeCloseRequest());
  EXPECT_FALSE(host_->CloseRequested());
  EXPECT_FALSE(host_->TakeCloseRequest());
}

TEST_F(HostTest, ShotInTextModeWarnsAndWritesNothing) {
  test::TempDir dir;
  Load("shot t.png\nkey x");
  testing::internal::CaptureStderr();
  // The failed shot is dropped and the script goes on, so the same poll still delivers the key.
  EXPECT_EQ(Key(), "x");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(std::filesystem::exists("t.png"));
  EXPECT_NE(err.find("t.png"), std::string::npos) << err;
}

// Without permission to end, polls on a used-up script just find nothing; ten rounds stay below
// the stall limit. With permission, one poll throws and later ones return normally again.
TEST_F(HostTest, UsedUpScriptEndsOnlyAfterEndIsAllowed) {
  Load("move 1 1");
  Mouse();
  for (int i = 0; i < 10; ++i) {
    EXPECT_NO_THROW(Mouse());
    EXPECT_NO_THROW(Key());
  }
  host_->AllowEndOfInput();
  EXPECT_THROW(Key(), InputClosed);
  // Once ended, the polls of the shutdown that follows go through.
  EXPECT_NO_THROW(Mouse());
  EXPECT_NO_THROW(Key());

  // A new host starts without the permission, so it is granted again. An empty script then ends at
  // its first poll.
  Load("");
  host_->AllowEndOfInput();
  EXPECT_THROW(Mouse(), InputClosed);
}

// The mouse poll finds a key waiting, which is not the end of input. Only once that key is taken
// does the next poll throw.
TEST_F(HostTest, EventsLeftMeanNoEndEvenWhenAllowed) {
  Load("key a");
  host_->AllowEndOfInput();
  EXPECT_NO_THROW(Mouse());
  EXPECT_EQ(Key(), "a");
  EXPECT_THROW(Mouse(), InputClosed);
}

// Runs `polls` mouse polls and returns the exit status they ended with, -1 if none.
int PollUntilExit(HeadlessHost& host, const Display& display, long polls) {
  // Works on a mouse state of its own and leaves the fixture's untouched. The stall count lives in
  // the host, so it runs on from one call to the next.
  try {
    MouseState s;
    for (long i = 0; i < polls; ++i) s = host.PollMouse(display, s);
  } catch (const ProgramExit& exit) {
    return exit.status;
  }
  return -1;
}

// The poll that takes the move does not count. The next kStallLimit - 1 polls find the key at the
// head and pass, and one more reaches the limit. The line named is that of the waiting event, 4,
// not that of the last one taken, 2.
TEST_F(HostTest, StallExitsWithStatus3AndNamesTheLine) {
  Load("# first\nmove 1 1\n\nkey a");
  Mouse();
  testing::internal::CaptureStderr();
  EXPECT_EQ(PollUntilExit(*host_, display_, HeadlessHost::kStallLimit - 1), -1);
  EXPECT_EQ(PollUntilExit(*host_, display_, 1), 3);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("script stalled at line 4"),
            std::string::npos);
}

// If the count ran on, the first poll of the second run would be number kStallLimit and would
// exit.
TEST_F(HostTest, TakingAnEventRestartsTheStallCount) {
  Load("key a\nkey b");
  EXPECT_EQ(PollUntilExit(*host_, display_, HeadlessHost::kStallLimit - 1), -1);
  EXPECT_EQ(Key(), "a");
  EXPECT_EQ(PollUntilExit(*host_, display_, HeadlessHost::kStallLimit - 1), -1);
}

TEST_F(HostTest, UsedUpScriptStallsAfterItsLastLineWhenEndIsNotAllowed) {
  Load("move 1 1\n# trailing comment\n");
  Mouse();
  testing::internal::CaptureStderr();
  EXPECT_EQ(PollUntilExit(*host_, display_, HeadlessHost::kStallLimit), 3);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("script stalled at line 2"),
            std::string::npos);
}

}  // namespace
}  // namespace brixo::platform
