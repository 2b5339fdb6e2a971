// The panel buttons as the main loop runs them: the counters with their
// wrap-arounds and number fields, and the pressed look of a running
// command's label.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "control/dispatch.h"
#include "control/started_editor.h"
#include "screen/buttons.h"
#include "screen/geometry.h"
#include "screen/panel.h"
#include "support/png_reader.h"
#include "support/rig.h"

namespace brixo {
namespace {

using test::StartedEditor;

constexpr int kGrey = 254;  // panel background
constexpr int kCyan = 255;  // panel text

enum class Counter { kInsert, kStart, kEnd, kDelay, kLoops };

std::int16_t& CounterIn(Editor& ed, Counter c) {
  switch (c) {
    case Counter::kInsert:
      return ed.store.InsertTarget;
    case Counter::kStart:
      return ed.anim.AnimStart;
    case Counter::kEnd:
      return ed.anim.AnimEnd;
    case Counter::kDelay:
      return ed.anim.AnimDelay;
    case Counter::kLoops:
      return ed.anim.AnimLoops;
  }
  return ed.anim.AnimLoops;
}

struct CounterCase {
  const char* name;
  int x;
  int y;
  const char* button;
  Counter counter;
  int before;
  int after;
  int field_x;  // the number field's top left corner
  int field_y;
};

void PrintTo(const CounterCase& c, std::ostream* os) { *os << c.name; }

class Counters : public testing::TestWithParam<CounterCase> {};

// One click steps one counter by one, wrapping at its ends, and draws it as a
// blank, the digits and a blank; the other counters stay as they were.
TEST_P(Counters, StepOnceAndDrawTheirField) {
  const CounterCase& c = GetParam();
  StartedEditor s("press " + std::to_string(c.x) + " " + std::to_string(c.y) + " " + c.button +
                  "\nhold 3\nrelease\n");
  Editor& ed = s.ed();
  CounterIn(ed, c.counter) = static_cast<std::int16_t>(c.before);
  // The field as the panel last drew it, so that a shorter value must erase.
  DrawPanelText(ed, PlainNumber(c.before), c.field_x, c.field_y);
  std::array<std::int16_t, 5> others{};
  for (int i = 0; i < 5; ++i) others[i] = CounterIn(ed, static_cast<Counter>(i));

  EXPECT_FALSE(s.RunToEnd());

  EXPECT_EQ(CounterIn(ed, c.counter), c.after) << "held for several polls, still one step";
  for (int i = 0; i < 5; ++i) {
    if (static_cast<Counter>(i) != c.counter) {
      EXPECT_EQ(CounterIn(ed, static_cast<Counter>(i)), others[i]) << "counter " << i;
    }
  }
  const int digits = static_cast<int>(std::to_string(c.after).size());
  auto cell = [&](int n) { return c.field_x + 8 * n; };
  EXPECT_TRUE(s.AllOf(kGrey, cell(0), c.field_y, cell(0) + 7, c.field_y + 13)) << "leading blank";
  for (int n = 1; n <= digits; ++n) {
    EXPECT_TRUE(s.AnyOf(kCyan, cell(n), c.field_y, cell(n) + 7, c.field_y + 13)) << "digit " << n;
  }
  EXPECT_TRUE(s.AllOf(kGrey, cell(digits + 1), c.field_y, cell(digits + 1) + 7, c.field_y + 13))
      << "trailing blank";
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, Counters,
    testing::Values(
        CounterCase{"insert_up", 540, 200, "left", Counter::kInsert, 5, 6, 591, 195},
        CounterCase{"insert_up_wraps", 540, 200, "left", Counter::kInsert, 32, 1, 591, 195},
        CounterCase{"insert_down_wraps", 540, 200, "right", Counter::kInsert, 1, 32, 591, 195},
        CounterCase{"start_up_wraps", 530, 245, "left", Counter::kStart, 32, 1, 519, 240},
        CounterCase{"start_down_wraps", 530, 245, "right", Counter::kStart, 1, 32, 519, 240},
        CounterCase{"end_up_wraps", 600, 245, "left", Counter::kEnd, 32, 1, 591, 240},
        CounterCase{"end_down_to_one_digit", 600, 245, "right", Counter::kEnd, 10, 9, 591, 240},
        CounterCase{"delay_up_wraps", 540, 260, "left", Counter::kDelay, 20, 0, 591, 255},
        CounterCase{"delay_down_wraps", 540, 260, "right", Counter::kDelay, 0, 20, 591, 255},
        CounterCase{"loops_up_wraps", 540, 275, "left", Counter::kLoops, 50, 1, 591, 270},
        CounterCase{"loops_down_wraps", 540, 275, "right", Counter::kLoops, 1, 50, 591, 270},
        CounterCase{"loops_at_right_area_bottom", 540, 283, "right", Counter::kLoops, 3, 2, 591,
                    270}),
    [](const testing::TestParamInfo<CounterCase>& p) { return std::string(p.param.name); });

TEST(Counters, StartMayPassEndUncorrected) {
  StartedEditor s("click 530 245\n");
  s.ed().anim.AnimStart = 5;
  s.ed().anim.AnimEnd = 5;
  EXPECT_FALSE(s.RunToEnd());
  EXPECT_EQ(s.ed().anim.AnimStart, 6);
  EXPECT_EQ(s.ed().anim.AnimEnd, 5);
}

// Counts the label's pixels in the two panel colours.
struct LabelLook {
  int cyan = 0;
  int grey = 0;
  bool pressed() const { return cyan > grey && grey > 0; }
  bool normal() const { return grey > cyan && cyan > 0; }
};

template <typename PixelAt>
LabelLook LookOf(PixelAt pixel, int x, int y, int chars) {
  LabelLook look;
  for (int py = y; py < y + 14; ++py) {
    for (int px = x; px < x + 8 * chars; ++px) {
      look.cyan += pixel(px, py) == kCyan;
      look.grey += pixel(px, py) == kGrey;
    }
  }
  return look;
}

struct HighlightCase {
  const char* name;
  const char* press;  // the press that starts the command
  const char* rest;   // what the command needs to finish, after the snapshot
  int label_x;
  int label_y;
  int chars;
};

void PrintTo(const HighlightCase& c, std::ostream* os) { *os << c.name; }

class Highlight : public testing::TestWithParam<HighlightCase> {};

// While a command runs its label is pressed (254 on 255); afterwards it is
// back in the panel's normal look. The loop's own key read takes the F1, so
// the snapshot is taken at the command's first poll.
TEST_P(Highlight, IsPressedWhileTheCommandRuns) {
  const HighlightCase& c = GetParam();
  StartedEditor s(std::string(c.press) + "\nkey F1\nshot running.png\n" + c.rest);
  const LabelLook before =
      LookOf([&](int x, int y) { return s.Pixel(x, y); }, c.label_x, c.label_y, c.chars);
  EXPECT_TRUE(before.normal());
  EXPECT_FALSE(s.RunToEnd());

  test::IndexedImage image;
  ASSERT_TRUE(test::ReadIndexedPng(s.dir().path() + "/running.png", &image));
  const LabelLook running =
      LookOf([&](int x, int y) { return image.at(x, y); }, c.label_x, c.label_y, c.chars);
  EXPECT_TRUE(running.pressed()) << running.cyan << " cyan, " << running.grey << " grey";
  const LabelLook after =
      LookOf([&](int x, int y) { return s.Pixel(x, y); }, c.label_x, c.label_y, c.chars);
  EXPECT_EQ(after.cyan, before.cyan);
  EXPECT_EQ(after.grey, before.grey);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, Highlight,
    testing::Values(
        HighlightCase{"load", "press 560 35 left", "release\nclick 580 90\n", 551, 30, 4},
        HighlightCase{"new", "press 510 35 left",
                      "release\nclick 580 90\nmove 580 120\nclick 600 100\n", 503, 30, 4},
        HighlightCase{"file_num_up", "press 510 65 left", "release\n", 503, 60, 8},
        HighlightCase{"file_num_down", "press 510 65 right", "release\n", 503, 60, 8},
        HighlightCase{"eras", "press 510 80 left", "release\nclick 600 100\n", 503, 75, 4},
        HighlightCase{"fclr", "press 510 95 left", "release\nclick 100 100\n", 503, 90, 4},
        HighlightCase{"pal", "press 510 155 left", "key Esc\nrelease\n", 503, 150, 4},
        HighlightCase{"frame_next", "press 540 185 left", "release\n", 503, 180, 8},
        HighlightCase{"frame_previous", "press 540 185 right", "release\n", 503, 180, 8},
        HighlightCase{"insert_up", "press 540 200 left", "release\n", 503, 195, 9},
        HighlightCase{"insert_down", "press 540 200 right", "release\n", 503, 195, 9},
        HighlightCase{"insert_frame", "press 540 215 left", "release\nclick 600 100\n", 503, 210,
                      17},
        HighlightCase{"delay", "press 540 260 left", "release\n", 503, 255, 8},
        HighlightCase{"loop", "press 540 275 right", "release\n", 503, 270, 7},
        HighlightCase{"extract_fme", "press 510 290 left", "key Esc\nrelease\n", 503, 285, 17},
        HighlightCase{"load_fme", "press 510 320 left", "key Esc\nrelease\n", 503, 315, 17},
        HighlightCase{"lsm", "press 550 335 left", "release\n", 543, 330, 3},
        HighlightCase{"ccw", "press 610 335 left", "release\n", 607, 330, 3},
        HighlightCase{"cw", "press 610 350 left", "release\n", 607, 345, 2},
        HighlightCase{"d", "press 635 350 left", "release\n", 631, 345, 1}),
    [](const testing::TestParamInfo<HighlightCase>& p) { return std::string(p.param.name); });

// The buttons whose commands draw no highlighted label have an empty text.
TEST(Highlight, OnlyTheButtonsWithoutALabelHaveNone) {
  const std::array kWithout = {PanelButton::Title,     PanelButton::Grid,      PanelButton::Prev,
                               PanelButton::AnPr,      PanelButton::AnimStart, PanelButton::AnimEnd,
                               PanelButton::EntryLine, PanelButton::Unset};
  for (std::size_t i = 0; i < kPanelButtons; ++i) {
    const auto button = static_cast<PanelButton>(i);
    const bool without = std::find(kWithout.begin(), kWithout.end(), button) != kWithout.end();
    EXPECT_EQ(RowOf(button).highlight.empty(), without) << "slot " << i;
  }
}

// The Animate button does not wait for the release: held down, it plays the
// animation again on every pass.
TEST(Animate, PlaysAgainWhileTheButtonIsHeld) {
  auto calls_for = [](const char* script) {
    StartedEditor s(script);
    const long before = s.kit().xms().calls();
    EXPECT_FALSE(s.RunToEnd());
    EXPECT_EQ(s.ed().store.CurrentFrame, s.ed().anim.AnimEnd);
    return s.kit().xms().calls() - before;
  };
  const long once = calls_for("press 600 230 left\nrelease\n");
  const long held = calls_for("press 600 230 left\nhold 2\nrelease\n");
  EXPECT_GT(once, 0);
  EXPECT_EQ(held, 3 * once);
}

}  // namespace
}  // namespace brixo
