// The main loop's passes: which region a click hits, in which order, with
// which button, and what the loop does with keys and odd button states.
#include <gtest/gtest.h>

#include <string>

#include "control/started_editor.h"
#include "screen/screen_match.h"
#include "support/png_reader.h"

namespace brixo {
namespace {

using test::ShotAsks;
using test::StartedEditor;
using test::TempDir;

// The ButtonIndex of a button.
constexpr int IndexOf(PanelButton button) { return static_cast<int>(SlotOf(button)); }

// A value ButtonIndex never takes from a hit (the Unset slot is never set),
// so a test sees whether a pass wrote it.
constexpr std::int16_t kNoButton = IndexOf(PanelButton::Unset);

enum class Effect {
  kNothing,  // no region: screen, grid, colour and ButtonIndex unchanged
  kPaint,    // cell `value` holds the painting colour
  kErase,    // cell `value` is 0 again
  kSwatch,   // CurrentColour became `value`
  kRedUp,    // the zone's level rose by one
  kGreenUp,
  kRedDown,     // the zone's level fell by one, wrapping
  kButton,      // ButtonIndex became `value` (its command ran)
  kButtonOnly,  // ButtonIndex became `value`, and nothing else changed
};

struct ClickCase {
  const char* name;
  int x;
  int y;
  Effect effect;
  int value = 0;
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

constexpr int kPaintColour = 9;

// Runs one click with `button` at the case's point on a started editor whose
// painting colour is kPaintColour and whose cell 5000 holds that colour.
void CheckClick(const ClickCase& c, const char* button) {
  const std::string point = std::to_string(c.x) + " " + std::to_string(c.y);
  StartedEditor s("press " + point + " " + button + "\nrelease\n");
  Editor& ed = s.ed();
  ed.colour.CurrentColour = kPaintColour;
  ed.grid.WorkGrid[5000] = kPaintColour;
  ed.input.ButtonIndex = kNoButton;
  const auto screen = s.Screen();
  const auto grid = ed.grid.WorkGrid;
  const ColourState colour = ed.colour;

  EXPECT_FALSE(s.RunToEnd());

  auto unchanged_apart_from_button = [&] {
    EXPECT_EQ(s.Screen(), screen);
    EXPECT_EQ(ed.grid.WorkGrid, grid);
    EXPECT_EQ(ed.colour.CurrentColour, colour.CurrentColour);
    EXPECT_EQ(ed.colour.CurrentRed, colour.CurrentRed);
    EXPECT_EQ(ed.colour.CurrentGreen, colour.CurrentGreen);
    EXPECT_EQ(ed.colour.CurrentBlue, colour.CurrentBlue);
    EXPECT_EQ(ed.colour.PaletteBytes, colour.PaletteBytes);
  };
  switch (c.effect) {
    case Effect::kNothing:
      unchanged_apart_from_button();
      EXPECT_EQ(ed.input.ButtonIndex, kNoButton);
      break;
    case Effect::kPaint:
      EXPECT_EQ(ed.grid.WorkGrid[static_cast<std::size_t>(c.value)], kPaintColour);
      EXPECT_EQ(s.Pixel(538 + c.value % 99, 77 + c.value / 99), kPaintColour);
      break;
    case Effect::kErase:
      EXPECT_EQ(ed.grid.WorkGrid[static_cast<std::size_t>(c.value)], 0);
      break;
    case Effect::kSwatch:
      EXPECT_EQ(ed.colour.CurrentColour, c.value);
      EXPECT_EQ(ed.grid.WorkGrid, grid);
      break;
    case Effect::kRedUp:
      EXPECT_EQ(ed.colour.CurrentRed, (colour.CurrentRed + 1) % 64);
      EXPECT_EQ(ed.colour.PaletteBytes[3 * ed.colour.CurrentColour], ed.colour.CurrentRed);
      break;
    case Effect::kGreenUp:
      EXPECT_EQ(ed.colour.CurrentGreen, (colour.CurrentGreen + 1) % 64);
      EXPECT_EQ(ed.colour.PaletteBytes[3 * ed.colour.CurrentColour + 1], ed.colour.CurrentGreen);
      break;
    case Effect::kRedDown:
      EXPECT_EQ(ed.colour.CurrentRed, (colour.CurrentRed + 63) % 64);
      EXPECT_EQ(ed.colour.PaletteBytes[3 * ed.colour.CurrentColour], ed.colour.CurrentRed);
      break;
    case Effect::kButton:
      EXPECT_EQ(ed.input.ButtonIndex, c.value);
      break;
    case Effect::kButtonOnly:
      unchanged_apart_from_button();
      EXPECT_EQ(ed.input.ButtonIndex, c.value);
      break;
  }
}

class LeftClick : public testing::TestWithParam<ClickCase> {};

TEST_P(LeftClick, HitsTheFirstRegionInOrder) { CheckClick(GetParam(), "left"); }

INSTANTIATE_TEST_SUITE_P(
    Regions, LeftClick,
    testing::Values(
        ClickCase{"grid_left_edge_is_outside", 0, 100, Effect::kNothing},
        ClickCase{"grid_top_edge_is_outside", 100, 0, Effect::kNothing},
        ClickCase{"first_cell", 1, 1, Effect::kPaint, 0},
        ClickCase{"last_cell", 395, 395, Effect::kPaint, 9800},
        ClickCase{"right_of_grid_hits_nothing", 396, 10, Effect::kNothing},
        ClickCase{"line_between_swatches", 479, 20, Effect::kNothing},
        ClickCase{"swatch_0", 478, 20, Effect::kSwatch, 0},
        ClickCase{"swatch_1", 480, 20, Effect::kSwatch, 1},
        ClickCase{"swatch_panel_left_edge_is_outside", 472, 20, Effect::kNothing},
        ClickCase{"red_zone", 450, 20, Effect::kRedUp},
        ClickCase{"red_zone_left_edge_is_outside", 445, 20, Effect::kNothing},
        ClickCase{"red_zone_bottom_row", 468, 40, Effect::kRedUp},
        ClickCase{"between_red_and_green", 450, 42, Effect::kNothing},
        ClickCase{"green_zone", 450, 50, Effect::kGreenUp},
        ClickCase{"file_num_over_eras", 510, 76, Effect::kButton, IndexOf(PanelButton::FileNum)},
        ClickCase{"animate_over_anim_end", 600, 240, Effect::kButton,
                  IndexOf(PanelButton::Animate)},
        ClickCase{"d_at_last_column", 637, 350, Effect::kButton, IndexOf(PanelButton::D)},
        ClickCase{"right_panel_edge_is_outside", 638, 350, Effect::kNothing},
        ClickCase{"left_panel_edge_is_outside", 503, 35, Effect::kNothing},
        ClickCase{"title_field_does_nothing", 560, 50, Effect::kButtonOnly,
                  IndexOf(PanelButton::Title)},
        ClickCase{"entry_line_does_nothing", 560, 305, Effect::kButtonOnly,
                  IndexOf(PanelButton::EntryLine)},
        ClickCase{"panel_gap_hits_no_button", 600, 400, Effect::kNothing}),
    [](const testing::TestParamInfo<ClickCase>& p) { return std::string(p.param.name); });

class RightClick : public testing::TestWithParam<ClickCase> {};

TEST_P(RightClick, HitsTheFirstRegionInOrder) { CheckClick(GetParam(), "right"); }

INSTANTIATE_TEST_SUITE_P(
    Regions, RightClick,
    testing::Values(ClickCase{"grid_erases", 200, 202, Effect::kErase, 5000},
                    ClickCase{"grid_edge_is_outside", 0, 202, Effect::kNothing},
                    ClickCase{"swatch_ignores_right", 480, 20, Effect::kNothing},
                    ClickCase{"red_zone_lowers", 450, 20, Effect::kRedDown},
                    ClickCase{"file_num_down", 510, 76, Effect::kButton,
                              IndexOf(PanelButton::FileNum)},
                    ClickCase{"animate_has_no_right_entry", 600, 240, Effect::kButtonOnly,
                              IndexOf(PanelButton::Animate)},
                    ClickCase{"eras_has_no_right_entry", 510, 80, Effect::kButtonOnly,
                              IndexOf(PanelButton::Eras)},
                    ClickCase{"below_right_area", 510, 290, Effect::kNothing},
                    ClickCase{"right_area_bottom_is_outside", 540, 284, Effect::kNothing},
                    ClickCase{"transforms_not_tried", 550, 335, Effect::kNothing}),
    [](const testing::TestParamInfo<ClickCase>& p) { return std::string(p.param.name); });

TEST(MainLoop, HoldingTheLeftButtonPaintsFreehandWithoutFillingGaps) {
  // The last event lets the release's pass finish: a used-up script ends the
  // run at the very next poll, the same pass's key read included.
  StartedEditor s("press 10 10 left\nmove 22 10\nmove 30 10\nrelease\nmove 0 0\n");
  s.ed().colour.CurrentColour = kPaintColour;
  EXPECT_FALSE(s.RunToEnd());
  const auto& grid = s.ed().grid.WorkGrid;
  for (int column : {2, 5, 7}) EXPECT_EQ(grid[static_cast<std::size_t>(2 * 99 + column)], 9);
  for (int column : {3, 4, 6}) EXPECT_EQ(grid[static_cast<std::size_t>(2 * 99 + column)], 0);
  EXPECT_TRUE(s.kit().mouse_visible()) << "the pass after the release shows the pointer";
}

struct ButtonStateCase {
  const char* name;
  const char* button;
  bool visible_after;
};

void PrintTo(const ButtonStateCase& c, std::ostream* os) { *os << c.name; }

class ButtonState : public testing::TestWithParam<ButtonStateCase> {};

// Only the left or the right button alone acts; any other state neither acts
// nor hides or shows the pointer.
TEST_P(ButtonState, DecidesWhetherThePassActs) {
  const ButtonStateCase& c = GetParam();
  StartedEditor s(std::string("move 100 100\npress 100 100 ") + c.button + "\nhold 1\n");
  s.ed().colour.CurrentColour = kPaintColour;
  EXPECT_FALSE(s.kit().mouse_visible()) << "start-up leaves the pointer hidden";
  s.Pass();
  EXPECT_TRUE(s.kit().mouse_visible()) << "an idle pass shows the pointer";
  const auto screen = s.Screen();
  s.Pass();
  EXPECT_EQ(s.kit().mouse_visible(), c.visible_after);
  const bool painted = s.ed().grid.WorkGrid[25 * 99 + 25] != 0;
  EXPECT_EQ(painted, std::string(c.button) == "left");
  if (!painted) {
    EXPECT_EQ(s.Screen(), screen);
  }
}

INSTANTIATE_TEST_SUITE_P(States, ButtonState,
                         testing::Values(ButtonStateCase{"both", "both", true},
                                         ButtonStateCase{"middle", "middle", true},
                                         ButtonStateCase{"left", "left", false},
                                         ButtonStateCase{"right", "right", false}),
                         [](const testing::TestParamInfo<ButtonStateCase>& p) {
                           return std::string(p.param.name);
                         });

struct KeyCase {
  const char* key;
  int code;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.key; }

class Keys : public testing::TestWithParam<KeyCase> {};

// A key sets KeyCode (extended keys negative) and does nothing else.
TEST_P(Keys, OtherThanEscAreReadAndIgnored) {
  StartedEditor s(std::string("move 10 10\nkey ") + GetParam().key + "\n");
  const auto screen = s.Screen();
  EXPECT_FALSE(s.RunToEnd());
  EXPECT_EQ(s.ed().input.KeyCode, GetParam().code);
  EXPECT_EQ(s.ed().program.QuitRequested, 0);
  EXPECT_EQ(s.Screen(), screen);
}

INSTANTIATE_TEST_SUITE_P(Codes, Keys,
                         testing::Values(KeyCase{"F1", -59}, KeyCase{"F10", -68},
                                         KeyCase{"Left", -75}, KeyCase{"Down", -80},
                                         KeyCase{"a", 97}, KeyCase{"Enter", 13},
                                         KeyCase{"Backspace", 8}));

struct QuitCase {
  const char* name;
  const char* events;  // up to the dialog's wait for a click
  bool yes;
};

void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }

class Quit : public testing::TestWithParam<QuitCase> {};

// Esc and the Quit button ask "  Quit  "; Yes ends the loop after that pass,
// No changes nothing and leaves the screen as it was.
TEST_P(Quit, AsksBeforeItEnds) {
  const QuitCase& c = GetParam();
  const std::string answer = c.yes ? "click 560 100\n" : "click 600 100\n";
  const TempDir shots;
  const std::string shot = shots.path() + "/quit.png";
  StartedEditor s(std::string(c.events) + "move 580 120\nshot " + shot + "\n" + answer);
  const auto screen = s.Screen();
  const bool quit = s.RunToEnd();
  EXPECT_EQ(quit, c.yes);
  EXPECT_EQ(s.ed().program.QuitRequested, c.yes ? 1 : 0);
  EXPECT_TRUE(ShotAsks(shot, "  Quit  "));
  EXPECT_EQ(s.Screen(), screen) << "the dialog and the Quit label are restored";
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, Quit,
    testing::Values(QuitCase{"esc_yes", "move 10 10\nkey Esc\n", true},
                    QuitCase{"esc_no", "move 10 10\nkey Esc\n", false},
                    QuitCase{"button_yes", "press 510 170 left\nrelease\n", true},
                    QuitCase{"button_no", "press 510 170 left\nrelease\n", false}),
    [](const testing::TestParamInfo<QuitCase>& p) { return std::string(p.param.name); });

TEST(MainLoop, QuitShowsItsLabelPressedWhileItAsks) {
  StartedEditor s("move 10 10\nkey Esc\nshot asking.png\nmove 580 120\nclick 560 100\n");
  EXPECT_TRUE(s.RunToEnd());
  test::IndexedImage image;
  ASSERT_TRUE(test::ReadIndexedPng(s.dir().path() + "/asking.png", &image));
  // "Quit" at (503, 165): pressed, the cells are mostly background 255.
  int cyan = 0;
  int grey = 0;
  for (int y = 165; y < 179; ++y) {
    for (int x = 503; x < 535; ++x) {
      cyan += image.at(x, y) == 255;
      grey += image.at(x, y) == 254;
    }
  }
  EXPECT_GT(cyan, grey);
  EXPECT_GT(grey, 0);
}

}  // namespace
}  // namespace brixo
