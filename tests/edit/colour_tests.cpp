/*
 * Checks the colour commands: stepping one level of the current colour, selecting a swatch and
 * picking a colour from the grid. The tests build a drawn editor through ColourRig, run one
 * command and compare the results with what they expect. One colour's state lives in several
 * places that must agree: the Current fields, PaletteBytes, the display's DAC and the outline on
 * the panel. Mouse input comes from the rig's script, so the tests that need a button already down
 * call ReadMouse before the command, while the pick test leaves its whole script to the command.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "edit/colour.h"
#include "edit/frame_helpers.h"
#include "platform/display.h"
#include "screen/dialogs.h"
#include "screen/geometry.h"
#include "screen/panel.h"
#include "support/rig.h"

namespace brixo {
namespace {

using platform::kSet;

// An editor screen as start-up leaves it: a palette whose entries differ,
// the panel drawn and the outline on swatch `colour`.
class ColourRig {
 public:
  explicit ColourRig(std::string_view script = "", int colour = 5) : rig(script) {
    kit().SetMode640();
    kit().MouseEnter();
    BuildScreenTables(ed());
    // Levels stay within 0..63; entry 5, for example, gets 5, 16 and 37.
    auto& pal = ed().colour.PaletteBytes;
    for (int i = 0; i < 256; ++i) {
      pal[3 * i] = static_cast<std::uint8_t>(i % 64);
      pal[3 * i + 1] = static_cast<std::uint8_t>((i * 3 + 1) % 64);
      pal[3 * i + 2] = static_cast<std::uint8_t>((i * 7 + 2) % 64);
    }
    // Byte 762 is 3 * 254, so this puts the interface colours in entries 254 and 255. It comes
    // before PaletteSet so that memory and DAC start out equal.
    std::copy(UiColourBytes.begin(), UiColourBytes.end(), pal.begin() + 762);
    kit().PaletteSet(pal, 0, 255);
    // Set before the panel is drawn, because the drawing puts the outline on the current colour.
    ed().colour.CurrentColour = static_cast<std::int16_t>(colour);
    DrawPanel(ed());
    DrawColourPanel(ed());
  }
  Editor& ed() { return *rig.ed; }
  platform::Kit& kit() { return *rig.kit; }

  // The swatches whose four edges all carry the XOR outline.
  std::vector<int> MarkedOnScreen() {
    // Neighbouring swatches share their lines, so an outline also colours one edge of each
    // neighbour. Only a swatch with all four edges changed counts as marked. The middle of each
    // edge is sampled, away from the corners where lines cross.
    std::vector<int> marked;
    for (int i = 0; i < 256; ++i) {
      const Rect& r = ed().layout.SwatchRects[i];
      const int mx = (r.x1 + r.x2) / 2, my = (r.y1 + r.y2) / 2;
      if (kit().GetPoint(r.x1, my) != kPanelGrey && kit().GetPoint(r.x2, my) != kPanelGrey &&
          kit().GetPoint(mx, r.y1) != kPanelGrey && kit().GetPoint(mx, r.y2) != kPanelGrey) {
        marked.push_back(i);
      }
    }
    return marked;
  }

  // The order is colour, red, green, blue, marked swatch, and the expected arrays below rely on
  // it. Including MarkedSwatch catches a colour that changes without its outline, or the reverse.
  std::array<int, 5> Snapshot() {
    const auto& c = ed().colour;
    return {c.CurrentColour, c.CurrentRed, c.CurrentGreen, c.CurrentBlue, c.MarkedSwatch};
  }

  test::Rig rig;
};

// Character cell n of a readout at (445, y) holds foreground pixels.
bool CellHasInk(platform::Kit& kit, int y, int n) {
  // Cells are 8 pixels wide and 14 high with inclusive corners, so cell 1 covers x 453 to 460.
  const auto r = test::Region(kit, 445 + 8 * n, y, 452 + 8 * n, y + 13);
  return std::count(r.begin(), r.end(), kPanelCyan) > 0;
}

// Zones 1, 2 and 3 are red, green and blue; start and expected are levels in 0..63.
struct StepCase {
  int zone;
  bool up;
  int start;
  int expected;
};

// GoogleTest prints the parameter through this when a case fails.
std::ostream& operator<<(std::ostream& os, const StepCase& c) {
  return os << "zone " << c.zone << (c.up ? " up from " : " down from ") << c.start;
}

class LevelStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(LevelStepTest, StepsWrapAndProgramOnlyTheCurrentEntry) {
  const StepCase c = GetParam();
  ColourRig r;
  Editor& ed = r.ed();
  const int colour = 20;
  // Zones count from 1 and bytes from 0: zone 2 of entry 20 is byte 3 * 20 + 1 = 61.
  const std::size_t at = 3 * colour + static_cast<std::size_t>(c.zone - 1);
  ed.colour.CurrentColour = colour;
  std::int16_t* levels[] = {&ed.colour.CurrentRed, &ed.colour.CurrentGreen, &ed.colour.CurrentBlue};
  *levels[c.zone - 1] = static_cast<std::int16_t>(c.start);
  // The level is held both here and in the Current field, so both must start at the same value.
  ed.colour.PaletteBytes[at] = static_cast<std::uint8_t>(c.start);
  const int readout_y = 28 * c.zone;
  // The old value on screen, as the column showed it.
  DrawPanelText(ed, DigitsBlank(c.start), 445, readout_y);
  // Entry 21 and the interface entries differ between memory and DAC; a
  // step must not reprogram them.
  auto dac = r.kit().display().dac();
  // Byte 63 is the red level of entry 21, the neighbour of the colour being stepped.
  dac[63] = 1;
  r.kit().PaletteSet(dac, 21, 21);
  // Changed in memory only. The step must put the interface colours back into PaletteBytes, yet
  // leave their DAC entries as they are.
  ed.colour.PaletteBytes[762] = 9;
  ed.colour.PaletteBytes[767] = 9;
  // Both copies are taken after the deliberate mismatches, so the comparisons below show just what
  // the step changed.
  const auto dac_before = r.kit().display().dac();
  const auto bytes_before = ed.colour.PaletteBytes;

  StepColourLevel(ed, c.zone, c.up ? Step::kUp : Step::kDown);

  EXPECT_EQ(*levels[c.zone - 1], c.expected);
  EXPECT_EQ(ed.colour.PaletteBytes[at], c.expected);
  auto expected_bytes = bytes_before;
  expected_bytes[at] = static_cast<std::uint8_t>(c.expected);
  std::copy(UiColourBytes.begin(), UiColourBytes.end(), expected_bytes.begin() + 762);
  EXPECT_EQ(ed.colour.PaletteBytes, expected_bytes);
  auto expected_dac = dac_before;
  // All three levels of the current entry are expected in the DAC, not just the stepped one.
  for (int b = 0; b < 3; ++b) expected_dac[3 * colour + b] = expected_bytes[3 * colour + b];
  EXPECT_EQ(r.kit().display().dac(), expected_dac);

  // The readout: the digits, then a blank that erases an old second digit.
  const int digits = static_cast<int>(std::to_string(c.expected).size());
  for (int n = 0; n < digits; ++n) EXPECT_TRUE(CellHasInk(r.kit(), readout_y, n)) << n;
  // Stepping 10 down to 9 leaves one digit, so cell 1, which held the 0, must now be blank.
  EXPECT_FALSE(CellHasInk(r.kit(), readout_y, digits));
}

// Covers the wrap at both ends, 63 up to 0 and 0 down to 63, and the changes between one and two
// digits.
INSTANTIATE_TEST_SUITE_P(Wraps, LevelStepTest,
                         ::testing::Values(StepCase{1, true, 63, 0}, StepCase{1, true, 0, 1},
                                           StepCase{2, false, 10, 9}, StepCase{2, false, 1, 0},
                                           StepCase{3, false, 0, 63}, StepCase{3, true, 62, 63},
                                           StepCase{2, true, 9, 10}, StepCase{1, false, 0, 63}));

struct FixedCase {
  int colour;
  int zone;
  bool up;
};

std::ostream& operator<<(std::ostream& os, const FixedCase& c) {
  return os << "entry " << c.colour << " zone " << c.zone << (c.up ? " up" : " down");
}

class FixedEntryTest : public ::testing::TestWithParam<FixedCase> {};

// For entries 254 and 255 the Current level still steps, but neither the palette bytes nor the DAC
// may follow it.
TEST_P(FixedEntryTest, InterfaceEntriesKeepTheirLevels) {
  const FixedCase c = GetParam();
  ColourRig r;
  Editor& ed = r.ed();
  ed.colour.CurrentColour = static_cast<std::int16_t>(c.colour);
  const std::size_t at = 3 * static_cast<std::size_t>(c.colour);
  ed.colour.CurrentRed = ed.colour.PaletteBytes[at];
  ed.colour.CurrentGreen = ed.colour.PaletteBytes[at + 1];
  ed.colour.CurrentBlue = ed.colour.PaletteBytes[at + 2];
  const int before = ed.colour.PaletteBytes[at + static_cast<std::size_t>(c.zone - 1)];

  StepColourLevel(ed, c.zone, c.up ? Step::kUp : Step::kDown);

  std::int16_t levels[] = {ed.colour.CurrentRed, ed.colour.CurrentGreen, ed.colour.CurrentBlue};
  // Adding 63 modulo 64 steps down by one without a negative remainder: 10 gives 73 % 64 = 9, and
  // 0 gives 63.
  EXPECT_EQ(levels[c.zone - 1], (before + (c.up ? 1 : 63)) % 64);
  const auto& dac = r.kit().display().dac();
  // Six bytes cover both interface entries, so a step on one that disturbs the other fails too.
  for (std::size_t b = 0; b < 6; ++b) {
    EXPECT_EQ(ed.colour.PaletteBytes[762 + b], UiColourBytes[b]) << b;
    EXPECT_EQ(dac[762 + b], UiColourBytes[b]) << b;
  }
}

INSTANTIATE_TEST_SUITE_P(Reserved, FixedEntryTest,
                         ::testing::Values(FixedCase{254, 2, true}, FixedCase{254, 1, false},
                                           FixedCase{254, 3, true}, FixedCase{255, 1, false},
                                           FixedCase{255, 2, true}, FixedCase{255, 3, true}));

TEST(ColourStep, OneClickIsOneStepHoweverLongTheButtonIsHeld) {
  ColourRig r("press 450 20 left\nhold 40\nrelease\n");
  r.ed().colour.CurrentRed = 7;
  ReadMouse(r.ed());
  // Without a button down at this point, the final check for 0 would not show that the step waited
  // for the release.
  ASSERT_EQ(r.ed().input.MouseButtons, 1);
  StepColourLevel(r.ed(), 1, Step::kUp);
  EXPECT_EQ(r.ed().colour.CurrentRed, 8);
  EXPECT_EQ(r.ed().input.MouseButtons, 0);
}

struct SwatchCase {
  int x, y;
  int hit;  // -1: on a shared line
};

std::ostream& operator<<(std::ostream& os, const SwatchCase& c) {
  return os << "(" << c.x << ", " << c.y << ")";
}

class SwatchTest : public ::testing::TestWithParam<SwatchCase> {};

TEST_P(SwatchTest, SelectsTheSwatchStrictlyInsideAndMovesTheOutline) {
  const SwatchCase c = GetParam();
  const std::string script =
      "press " + std::to_string(c.x) + " " + std::to_string(c.y) + " left\nhold 3\nrelease\n";
  ColourRig r(script);
  // Establishes that swatch 5 alone is outlined, so the later check also proves that the old
  // outline was removed.
  ASSERT_EQ(r.MarkedOnScreen(), std::vector<int>{5});
  const auto screen = test::Screen(r.kit());
  const auto state = r.Snapshot();
  ReadMouse(r.ed());

  SelectSwatch(r.ed());

  // A click on a shared line must change neither the colour state nor a single pixel.
  if (c.hit < 0) {
    EXPECT_EQ(r.Snapshot(), state);
    EXPECT_EQ(test::Screen(r.kit()), screen);
    return;
  }
  const auto& pal = r.ed().colour.PaletteBytes;
  const std::size_t at = 3 * static_cast<std::size_t>(c.hit);
  EXPECT_EQ(r.Snapshot(), (std::array<int, 5>{c.hit, pal[at], pal[at + 1], pal[at + 2], c.hit}));
  EXPECT_EQ(r.MarkedOnScreen(), std::vector<int>{c.hit});
  EXPECT_EQ(r.kit().GetPoint(450, 140), c.hit);  // the sample box
  EXPECT_EQ(r.ed().input.MouseButtons, 0);       // waited for the release
}

// The hits fit four swatches to a row: (482, 46) lies in column 1 of row 4, 4 * 4 + 1 = 17.
// Clicking the marked swatch must leave it outlined, although drawing an XOR outline twice would
// erase it.
INSTANTIATE_TEST_SUITE_P(Points, SwatchTest,
                         ::testing::Values(SwatchCase{478, 20, 0}, SwatchCase{480, 20, 1},
                                           SwatchCase{479, 20, -1}, SwatchCase{479, 30, -1},
                                           SwatchCase{486, 22, -1}, SwatchCase{482, 46, 17},
                                           SwatchCase{482, 25, 5},  // the marked one
                                           SwatchCase{499, 462, 255}, SwatchCase{473, 16, 0}));

struct PickCase {
  int x, y;
  int expected;  // colour picked, or -1 for a click that names no cell
};

std::ostream& operator<<(std::ostream& os, const PickCase& c) {
  return os << "(" << c.x << ", " << c.y << ")";
}

class PickTest : public ::testing::TestWithParam<PickCase> {};

TEST_P(PickTest, TakesTheColourOfTheCellUnderTheClick) {
  const PickCase c = GetParam();
  // After the release that ends the FClr click (the move), a right click:
  // only the left button alone ends the wait.
  const std::string script = "move 520 95\npress 600 400 right\nrelease\npress " +
                             std::to_string(c.x) + " " + std::to_string(c.y) +
                             " left\nhold 3\nrelease\n";
  ColourRig r(script);
  test::PaintAt(r.ed(), 2, 3, 77);
  test::PaintAt(r.ed(), 98, 98, 130);
  test::PaintAt(r.ed(), 0, 98, 201);
  // PaintAt leaves its own colour in CurrentColour, 201 here, so 5 is restored to match the
  // outlined swatch before the snapshot.
  r.ed().colour.CurrentColour = 5;
  const auto screen = test::Screen(r.kit());
  const auto state = r.Snapshot();

  PickColourFromGrid(r.ed());

  // These two hold for misses as well: the command returns with the button up and the mouse
  // pointer hidden.
  EXPECT_EQ(r.ed().input.MouseButtons, 0);
  EXPECT_FALSE(r.kit().mouse_visible());
  if (c.expected < 0) {
    EXPECT_EQ(r.Snapshot(), state);
    EXPECT_EQ(test::Screen(r.kit()), screen);
    return;
  }
  const auto& pal = r.ed().colour.PaletteBytes;
  const std::size_t at = 3 * static_cast<std::size_t>(c.expected);
  EXPECT_EQ(r.Snapshot(),
            (std::array<int, 5>{c.expected, pal[at], pal[at + 1], pal[at + 2], c.expected}));
  EXPECT_EQ(r.MarkedOnScreen(), std::vector<int>{c.expected});
}

// A cell is the coordinate divided by 4, so (8, 12) on a grid line still names column 2, row 3,
// and 395 gives 98, the last one. Coordinate 0 is the border and 396 is past the last cell, so
// neither picks anything.
INSTANTIATE_TEST_SUITE_P(Clicks, PickTest,
                         ::testing::Values(PickCase{9, 13, 77}, PickCase{8, 12, 77},
                                           PickCase{1, 1, 0},  // empty cell: colour 0
                                           PickCase{395, 395, 130}, PickCase{3, 395, 201},
                                           PickCase{0, 0, -1}, PickCase{396, 200, -1},
                                           PickCase{200, 396, -1}, PickCase{450, 300, -1},
                                           PickCase{639, 479, -1}));

}  // namespace
}  // namespace brixo
