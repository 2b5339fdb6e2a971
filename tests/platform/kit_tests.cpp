// The kit over a host: mode switches, retrace waits, the mouse layer, keys.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/kit.h"

namespace brixo::platform {
namespace {

// A host that hands out queued samples and keys and records what it is told.
class FakeHost : public Host {
 public:
  // With the queue empty the caller's own state comes back unchanged, so a test that queues one
  // sample and polls twice sees on the second poll whatever state the kit passed in.
  MouseState PollMouse(const Display&, const MouseState& current) override {
    if (samples.empty()) return current;
    const MouseState next = samples.front();
    samples.pop_front();
    return next;
  }
  std::string PollKey(const Display&) override {
    if (keys.empty()) return "";
    std::string key = keys.front();
    keys.pop_front();
    return key;
  }
  // Records the count and the rate instead of sleeping, so the tests need no real time and can
  // compare the pairs.
  void WaitRefreshes(const Display&, int n, int hertz) override { waits.emplace_back(n, hertz); }
  // Appends each call without filtering repeats, so a show or hide that the kit should have
  // swallowed appears as an extra element.
  void SetPointerVisible(bool visible) override { pointer.push_back(visible); }
  void AllowEndOfInput() override {}

  std::deque<MouseState> samples;
  std::deque<std::string> keys;
  std::vector<std::pair<int, int>> waits;
  std::vector<bool> pointer;
};

// The host is declared before the kit because members are built in declaration order and the kit's
// constructor takes the host.
struct KitTest : ::testing::Test {
  FakeHost host;
  Kit kit{host, MachineProfile{}, stdout};
};

TEST_F(KitTest, ShowAndHideAreIdempotentFlags) {
  kit.MouseEnter();
  EXPECT_TRUE(kit.mouse_entered());
  EXPECT_FALSE(kit.mouse_visible());
  kit.MouseShow();
  kit.MouseShow();
  kit.MouseHide();
  kit.MouseHide();
  kit.MouseShow();
  // Five calls reach the host as three: the second MouseShow and the second MouseHide find the
  // flag already set that way and are not passed on.
  EXPECT_EQ(host.pointer, (std::vector<bool>{true, false, true}));
  kit.MouseExit();  // hides first
  EXPECT_FALSE(kit.mouse_entered());
  EXPECT_FALSE(kit.mouse_visible());
  EXPECT_EQ(host.pointer, (std::vector<bool>{true, false, true, false}));
  kit.MouseExit();  // nothing when not entered
  EXPECT_EQ(host.pointer.size(), 4u);
}

TEST_F(KitTest, SecondaryModesReleaseTheMouse) {
  // The first pass leaves the 640 mode through SetMode320, the second through SetTextMode. Each
  // starts with the mouse entered and shown again.
  for (const bool text : {false, true}) {
    kit.SetMode640();
    kit.MouseEnter();
    kit.MouseShow();
    if (text) {
      kit.SetTextMode();
    } else {
      kit.SetMode320();
    }
    EXPECT_FALSE(kit.mouse_entered()) << text;
    EXPECT_FALSE(kit.mouse_visible()) << text;
    // The last call the host received must be a hide: clearing the kit's flags alone would leave
    // the pointer on the screen.
    EXPECT_FALSE(host.pointer.back()) << text;
  }
  kit.MouseEnter();
  kit.SetMode640();  // the editor's own mode keeps the mouse
  EXPECT_TRUE(kit.mouse_entered());
}

TEST_F(KitTest, MouseStatusClampsToTheCurrentMode) {
  struct Case {
    VideoMode mode;
    MouseState sample;
    int x, y;
  };
  const std::vector<Case> cases = {
      {VideoMode::Mode640, {700, -3, 1}, 639, 0},
      {VideoMode::Mode640, {12, 34, 2}, 12, 34},
      {VideoMode::Mode320, {400, 250, 3}, 319, 199},
      {VideoMode::Text, {-5, 900, 4}, 0, 479},
  };
  for (const Case& c : cases) {
    if (c.mode == VideoMode::Mode640) kit.SetMode640();
    if (c.mode == VideoMode::Mode320) kit.SetMode320();
    if (c.mode == VideoMode::Text) kit.SetTextMode();
    host.samples.push_back(c.sample);
    // No expected result is -1, so an output that MouseStatus leaves unwritten fails the
    // comparison.
    int x = -1;
    int y = -1;
    int buttons = -1;
    kit.MouseStatus(x, y, buttons);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(buttons, c.sample.buttons);
    // With nothing new the host sees, and returns, the clamped state.
    kit.MouseStatus(x, y, buttons);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}

TEST_F(KitTest, WaitRetracePacesAtTheModesRate) {
  kit.SetMode640();
  kit.WaitRetrace(25);
  kit.WaitRetrace(0);
  kit.WaitRetrace(-3);
  kit.SetMode320();
  kit.WaitRetrace(8);
  kit.SetTextMode();
  kit.WaitRetrace(1);
  // Five waits leave three pairs, as counts of 0 and -3 must not reach the host at all.
  EXPECT_EQ(host.waits, (std::vector<std::pair<int, int>>{{25, 60}, {8, 70}, {1, 70}}));
}

TEST_F(KitTest, KeysAndMouseDriverAnswers) {
  // The explicit length of 2 is needed: built from the bare literal, the string would end at its
  // leading zero byte and be empty.
  host.keys = {"a", std::string("\0H", 2)};
  EXPECT_EQ(kit.InKey(), "a");
  EXPECT_EQ(kit.InKey(), std::string("\0H", 2));
  EXPECT_EQ(kit.InKey(), "");
  EXPECT_EQ(kit.MouseReset(), 3);
  int major = 0;
  int minor = 0;
  int type = 0;
  int irq = 0;
  kit.MouseInfo(major, minor, type, irq);
  EXPECT_EQ(major, 8);
  EXPECT_EQ(minor, 20);
  EXPECT_EQ(type, 4);
  MachineProfile none;
  none.buttons = 0;
  // A second kit over the same host whose profile differs from the default in its buttons alone,
  // so the card, processor and memory answers below are the defaults.
  Kit without(host, none, stdout);
  EXPECT_EQ(without.MouseReset(), 0);
  EXPECT_EQ(without.IdentifyCard(), 7);
  EXPECT_EQ(without.DetectProcessor(), 586);
  EXPECT_EQ(without.VideoMemorySize(), 1024);
}

}  // namespace
}  // namespace brixo::platform
