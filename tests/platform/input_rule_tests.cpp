// The input rule from tables of event sequences and polls, over a host of
// fake time: events arrive at set times and reach the rule when the host
// would drain them (at a poll, or in the sleep during which they arrive).
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "platform/input_rule.h"
#include "platform/keys.h"

namespace brixo::platform {
namespace {

using Ms = std::chrono::duration<double, std::milli>;

// An event and the fake time (ms) at which it arrives.
struct Arrival {
  double at = 0;
  std::string event;  // "pointer X Y B", "key K", "close" or "end"
};

// A key of the tables: one character, or Esc / Enter.
std::string KeyNamed(const std::string& name) {
  if (name == "Esc") return std::string(1, kEsc);
  if (name == "Enter") return std::string(1, kEnter);
  return name;
}

// Thrown when the rule sleeps with no time limit and nothing left to arrive.
struct SleptForever {};

class FakeHost final : public InputWait {
 public:
  explicit FakeHost(InputRule& rule) : rule_(rule) {}

  InputClock::time_point Now() override { return Time(now_ms_); }

  void WaitForEvent(std::optional<InputClock::time_point> until) override {
    const std::optional<double> limit =
        until ? std::optional<double>(Ms(*until - Time(0)).count()) : std::nullopt;
    if (!arrivals_.empty() && (!limit || arrivals_.front().at <= *limit)) {
      now_ms_ = std::max(now_ms_, arrivals_.front().at);
      Drain();
      return;
    }
    if (!limit) throw SleptForever{};
    now_ms_ = std::max(now_ms_, *limit);
  }

  void Sleep(InputClock::time_point until) override { WaitForEvent(until); }

  // Hands the rule every event that has arrived by now.
  void Drain() {
    while (!arrivals_.empty() && arrivals_.front().at <= now_ms_) {
      Deliver(arrivals_.front().event);
      arrivals_.pop_front();
    }
  }

  void Arrive(double at, std::string event) { arrivals_.push_back({at, std::move(event)}); }
  void Advance(double ms) { now_ms_ += ms; }
  double now_ms() const { return now_ms_; }

 private:
  static InputClock::time_point Time(double ms) {
    return InputClock::time_point{} +
           std::chrono::duration_cast<InputClock::duration>(Ms(ms) + std::chrono::hours(1));
  }

  void Deliver(const std::string& event) {
    std::istringstream words(event);
    std::string kind;
    words >> kind;
    if (kind == "pointer") {
      PointerSample sample;
      words >> sample.x >> sample.y >> sample.buttons;
      rule_.Pointer(sample);
    } else if (kind == "key") {
      std::string name;
      words >> name;
      rule_.Key(KeyNamed(name));
    } else if (kind == "close") {
      rule_.Close();
    } else if (kind == "end") {
      rule_.End();
    } else {
      ADD_FAILURE() << "unknown event " << event;
    }
  }

  InputRule& rule_;
  std::deque<Arrival> arrivals_;
  double now_ms_ = 0;
};

struct RuleCase {
  const char* name;
  // One step a line:
  //   main                   the main loop has begun
  //   at T EVENT             EVENT arrives at T ms ("now" for the present time)
  //   mouse X Y B | mouse -  a mouse poll sees that sample, or nothing
  //   read K | read -        a key poll gives K, or nothing
  //   hangs mouse|read       that poll sleeps with nothing left to wake it
  //   pause N HZ             a wait for N refreshes at HZ
  //   advance MS             the editor works for MS
  //   clock T                the fake time is T ms
  //   closed yes|no          whether a close request is pending
  //   take yes|no            takes the close request: whether there was one
  const char* steps;
};

const RuleCase kRuleCases[] = {
    {"the first mouse poll sees the pointer as it is, not its history",
     "at now pointer 3 4 1\nat now pointer 5 6 0\nmouse 5 6 0\nmouse -\n"},
    {"while the editor reads the mouse every sample comes in order",
     "mouse 0 0 0\nat now pointer 1 1 1\nat now pointer 2 2 1\nat now pointer 3 3 0\n"
     "mouse 1 1 1\nmouse 2 2 1\nmouse 3 3 0\nmouse -\n"},
    {"a click during a text entry neither wakes it nor is carried out after it",
     "main\nmouse 0 0 0\nread -\nat 5 pointer 41 41 1\nat 6 pointer 41 41 0\nat 10 key Esc\n"
     "read Esc\nclock 10\nmouse 41 41 0\nmouse -\n"},
    {"a held button and a 1 px move do not wake a text entry",
     "main\nat now pointer 560 291 1\nmouse 560 291 1\nread -\nat 5 pointer 561 291 1\n"
     "at 30 key a\nread a\nclock 30\n"},
    {"a key typed in a Y/N box waits for the next key poll and does not wake the box",
     "main\nmouse 0 0 0\nmouse -\nat 5 key y\nat 8 pointer 560 100 1\nmouse 560 100 1\nclock 8\n"
     "read y\nread -\n"},
    {"a Y/N box with a key waiting sleeps until the pointer comes",
     "main\nmouse 0 0 0\nat now key Enter\nmouse -\nhangs mouse\n"},
    {"a text entry with a motion waiting sleeps until a key comes",
     "main\nmouse 0 0 0\nread -\nat now pointer 7 7 0\nhangs read\n"},
    {"the main loop sleeps after one idle pass and a key wakes it",
     "main\nmouse 0 0 0\nread -\nat 7 key q\nmouse -\nclock 7\nread q\n"},
    {"the main loop sleeps after one idle pass and the pointer wakes it",
     "main\nmouse 0 0 0\nmouse -\nat 9 pointer 20 30 0\nread -\nclock 9\nmouse 20 30 0\n"},
    {"a held button over a mouse read sleeps one refresh at a time, once a pass",
     "main\nat now pointer 41 41 1\nmouse 41 41 1\nread -\nmouse -\nclock 16.667\nread -\n"
     "clock 16.667\nmouse -\nclock 33.334\n"},
    {"start-up's key reads never sleep", "read -\nread -\nread -\nread -\nclock 0\n"},
    {"a close request wakes a sleeping entry and stays until the main loop takes it",
     "main\nmouse 0 0 0\nread -\nat 4 close\nread -\nclock 4\nclosed yes\nmouse 0 0 0\nmouse -\n"
     "mouse -\nclock 4\ntake yes\ntake no\nclosed no\n"},
    {"the end of input wakes a sleep and skips every pause",
     "main\nmouse 0 0 0\nread -\nat 3 end\nread -\nclock 3\nmouse 0 0 0\nmouse -\nmouse -\n"
     "pause 10 60\nclock 3\n"},
    {"what is typed and clicked during a pause is not carried out later; keys typed before it are",
     "main\nmouse 0 0 0\nread -\nat now key a\nat 10 key Esc\nat 20 pointer 81 81 1\n"
     "at 25 pointer 81 81 0\npause 2 60\nclock 33.333\nmouse 81 81 0\nread a\nread -\n"},
    {"refresh waits keep a running deadline and start afresh after a gap or at another rate",
     "pause 2 60\nclock 33.333\nadvance 5\npause 1 60\nclock 50\nadvance 40\npause 1 60\n"
     "clock 106.667\npause 1 70\nclock 120.952\npause 0 70\npause 3 0\nclock 120.952\n"},
};

// Runs one case's steps; failures name the step.
void RunCase(const RuleCase& c) {
  InputRule rule;
  FakeHost host(rule);
  std::istringstream lines(c.steps);
  for (std::string line; std::getline(lines, line);) {
    SCOPED_TRACE(line);
    std::istringstream words(line);
    std::string step;
    words >> step;
    std::string rest;
    std::getline(words >> std::ws, rest);
    if (step == "main") {
      rule.MainLoopStarted();
    } else if (step == "at") {
      std::istringstream at(rest);
      std::string when;
      at >> when;
      std::string event;
      std::getline(at >> std::ws, event);
      host.Arrive(when == "now" ? host.now_ms() : std::stod(when), event);
    } else if (step == "mouse") {
      host.Drain();
      const std::optional<PointerSample> got = rule.PollMouse(host);
      if (rest == "-") {
        EXPECT_FALSE(got) << got->x << " " << got->y << " " << got->buttons;
      } else {
        std::istringstream want(rest);
        PointerSample sample;
        want >> sample.x >> sample.y >> sample.buttons;
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, sample) << got->x << " " << got->y << " " << got->buttons;
      }
    } else if (step == "read") {
      host.Drain();
      EXPECT_EQ(rule.PollKey(host), rest == "-" ? "" : KeyNamed(rest));
    } else if (step == "hangs") {
      host.Drain();
      if (rest == "mouse") {
        EXPECT_THROW(rule.PollMouse(host), SleptForever);
      } else {
        EXPECT_THROW(rule.PollKey(host), SleptForever);
      }
    } else if (step == "pause") {
      std::istringstream pause(rest);
      int n = 0, hertz = 0;
      pause >> n >> hertz;
      host.Drain();
      rule.Pause(host, host.Now(), n, hertz);
    } else if (step == "advance") {
      host.Advance(std::stod(rest));
    } else if (step == "clock") {
      EXPECT_NEAR(host.now_ms(), std::stod(rest), 0.001);
    } else if (step == "closed") {
      EXPECT_EQ(rule.CloseRequested(), rest == "yes");
    } else if (step == "take") {
      EXPECT_EQ(rule.TakeCloseRequest(), rest == "yes");
    } else {
      FAIL() << "unknown step";
    }
  }
}

TEST(InputRule, Table) {
  for (const RuleCase& c : kRuleCases) {
    SCOPED_TRACE(c.name);
    RunCase(c);
  }
}

// A flood of motion while a button is held stays within the queue's bound
// and keeps the release; a flood of keys keeps the first ones.
TEST(InputRule, FloodsStayWithinTheBounds) {
  InputRule rule;
  FakeHost host(rule);
  rule.MainLoopStarted();
  ASSERT_TRUE(rule.PollMouse(host));
  const int motions = static_cast<int>(InputRule::kMaxPointerSamples) + 1000;
  for (int i = 0; i < motions; ++i) rule.Pointer({i, 0, 1});
  rule.Pointer({5, 5, 0});
  for (int i = 0; i < 300; ++i) rule.Key(std::string(1, static_cast<char>('a' + i % 26)));
  std::vector<PointerSample> samples;
  while (std::optional<PointerSample> s = rule.PollMouse(host)) samples.push_back(*s);
  ASSERT_EQ(samples.size(), InputRule::kMaxPointerSamples + 1);
  EXPECT_EQ(samples[samples.size() - 2], (PointerSample{motions - 1, 0, 1}));
  EXPECT_EQ(samples.back(), (PointerSample{5, 5, 0}));
  std::size_t keys = 0;
  for (std::string key = rule.PollKey(host); !key.empty(); key = rule.PollKey(host)) ++keys;
  EXPECT_EQ(keys, InputRule::kMaxKeys);
}

}  // namespace
}  // namespace brixo::platform
