// Input that the editor's current loop does not read, in the window: a key
// typed in a question box or on a preview screen, a held button moved over a
// name entry. The editor sleeps through it instead of polling again and
// again, and what it reads later is what the headless run of the same
// events, in the order the editor reads them, gives.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "window/editor_window.h"

namespace brixo::test {
namespace {

// What process `pid` has cost so far: CPU ticks (user and system) and the
// times it went to sleep of its own accord.
struct Cost {
  long ticks = -1;
  long sleeps = -1;
};

Cost CostOf(int pid) {
  Cost cost;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string line((std::istreambuf_iterator<char>(stat)), {});
  // The fields after the command name, which is in parentheses: utime and
  // stime are the 12th and 13th of them.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  for (int i = 1; i <= 13 && fields >> field; ++i) {
    if (i == 12) cost.ticks = std::stol(field);
    if (i == 13) cost.ticks += std::stol(field);
  }
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string entry; std::getline(status, entry);) {
    if (entry.rfind("voluntary_ctxt_switches:", 0) == 0) cost.sleeps = std::stol(entry.substr(24));
  }
  return cost;
}

struct UnreadCase {
  const char* name;
  const char* open;      // what brings the loop up
  const char* unread;    // input that loop does not read
  const char* after;     // what ends the loop
  const char* headless;  // the same events in the order the editor reads them
};

const UnreadCase kUnreadCases[] = {
    {"a key typed in the Quit box", "key Esc\n", "key y\n", "click 600 100\n",
     "key Esc\nmove 600 100\nclick 600 100\nkey y\n"},
    {"Enter in the Eras question", "click 515 81\n", "key Enter\n", "click 600 100\n",
     "click 515 81\nmove 600 100\nclick 600 100\nkey Enter\n"},
    {"a key on the preview screen", "click 515 126\n", "key q\n", "click 10 10\n",
     "click 515 126\nmove 10 10\nclick 10 10\nkey q\n"},
    {"a held button moved 1 px over the frame name entry", "press 560 291 left\n", "move 561 291\n",
     "release\nkey Esc\n", "press 560 291 left\nkey x\nkey Esc\nrelease\nmove 561 291\n"},
};

// Over this time the editor may wake a few times (the X server's own
// events), but not poll: a spinning editor takes every tick of it.
constexpr auto kWatched = std::chrono::milliseconds(500);
constexpr long kMostTicks = 2;
constexpr long kMostSleeps = 10;

TEST(UnreadInput, TheEditorSleepsThroughItAndReadsItWhereTheHeadlessRunDoes) {
  XSession session;
  if (!session.ok()) GTEST_SKIP() << session.error();
  for (const UnreadCase& c : kUnreadCases) {
    SCOPED_TRACE(c.name);
    EditorWindow editor(session, 1);
    ASSERT_TRUE(editor.ok());
    editor.Play(c.open);
    editor.Play(c.unread);
    const Cost before = CostOf(editor.pid());
    std::this_thread::sleep_for(kWatched);
    const Cost after = CostOf(editor.pid());
    EXPECT_LE(after.ticks - before.ticks, kMostTicks) << "CPU ticks while the input waited";
    EXPECT_LE(after.sleeps - before.sleeps, kMostSleeps) << "wake-ups while the input waited";
    editor.Play(c.after);
    EXPECT_EQ(Difference(editor.Settled(), HeadlessPicture(c.headless, 1)), "");
  }
}

}  // namespace
}  // namespace brixo::test
