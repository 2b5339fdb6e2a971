// Modes, the default palette, drawing with set and XOR, clipping and text,
// and the changes the screen planner finds after each drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/font.h"
#include "platform/screen_changes.h"

namespace brixo::platform {
namespace {

std::vector<std::uint8_t> Snapshot(const Display& d) {
  return {d.pixels().begin(), d.pixels().end()};
}

// Pixels of the screen that differ from `before`.
long Changed(const Display& d, const std::vector<std::uint8_t>& before) {
  long n = 0;
  for (std::size_t i = 0; i < before.size(); ++i) n += d.pixels()[i] != before[i] ? 1 : 0;
  return n;
}

// Fills the screen with a pattern so that XOR and set differ everywhere.
void Pattern(Display& d) {
  for (int y = 0; y < d.height(); ++y) {
    for (int x = 0; x < d.width(); ++x) d.DrawPoint(kSet, (x * 7 + y * 13) & 0xFF, x, y);
  }
}

std::array<int, 3> Entry(const PaletteArray& p, int i) {
  return {p[3 * i], p[3 * i + 1], p[3 * i + 2]};
}

TEST(DisplayModes, GraphicsModesClearAndLoadTheDefaultPalette) {
  Display d;
  EXPECT_EQ(d.mode(), VideoMode::Text);
  EXPECT_EQ(d.width(), 0);
  EXPECT_EQ(d.SetMode640(), 1);
  EXPECT_EQ(d.width(), 640);
  EXPECT_EQ(d.height(), 480);
  d.FillBox(kSet, 9, 0, 0, 639, 479);
  std::array<std::uint8_t, 768> black{};
  d.PaletteSet(black, 0, 255);
  EXPECT_EQ(d.SetMode320(), 1);
  EXPECT_EQ(d.mode(), VideoMode::Mode320);
  ASSERT_EQ(d.pixels().size(), 320u * 200u);
  EXPECT_TRUE(std::all_of(d.pixels().begin(), d.pixels().end(), [](auto p) { return p == 0; }));
  EXPECT_EQ(d.dac(), DefaultVgaPalette());
  EXPECT_EQ(d.SetTextMode(), 1);
  EXPECT_EQ(d.height(), 0);
  EXPECT_TRUE(d.pixels().empty());
  // Nothing draws in text mode, and reads give 0.
  d.DrawPoint(kSet, 5, 0, 0);
  EXPECT_EQ(d.GetPoint(0, 0), 0);
}

TEST(DefaultPalette, StandardVgaEntries) {
  const PaletteArray& p = DefaultVgaPalette();
  EXPECT_EQ(Entry(p, 0), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(Entry(p, 1), (std::array<int, 3>{0, 0, 42}));
  EXPECT_EQ(Entry(p, 6), (std::array<int, 3>{42, 21, 0}));
  EXPECT_EQ(Entry(p, 7), (std::array<int, 3>{42, 42, 42}));
  EXPECT_EQ(Entry(p, 8), (std::array<int, 3>{21, 21, 21}));
  EXPECT_EQ(Entry(p, 12), (std::array<int, 3>{63, 21, 21}));
  EXPECT_EQ(Entry(p, 15), (std::array<int, 3>{63, 63, 63}));
  // The grey ramp rises from black to white.
  EXPECT_EQ(Entry(p, 16), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(Entry(p, 31), (std::array<int, 3>{63, 63, 63}));
  for (int i = 17; i < 32; ++i) {
    EXPECT_GT(p[3 * i], p[3 * (i - 1)]) << i;
    EXPECT_EQ(p[3 * i], p[3 * i + 1]) << i;
    EXPECT_EQ(p[3 * i], p[3 * i + 2]) << i;
  }
  // The hue wheels start at blue and pass red and green.
  EXPECT_EQ(Entry(p, 32), (std::array<int, 3>{0, 0, 63}));
  EXPECT_EQ(Entry(p, 36), (std::array<int, 3>{63, 0, 63}));
  EXPECT_EQ(Entry(p, 40), (std::array<int, 3>{63, 0, 0}));
  EXPECT_EQ(Entry(p, 48), (std::array<int, 3>{0, 63, 0}));
  EXPECT_EQ(Entry(p, 55), (std::array<int, 3>{0, 16, 63}));
  EXPECT_EQ(Entry(p, 56), (std::array<int, 3>{31, 31, 63}));
  EXPECT_EQ(Entry(p, 104), (std::array<int, 3>{0, 0, 28}));
  EXPECT_EQ(Entry(p, 176), (std::array<int, 3>{0, 0, 16}));
  EXPECT_EQ(Entry(p, 247), (std::array<int, 3>{11, 12, 16}));
  for (int i = 248; i < 256; ++i) EXPECT_EQ(Entry(p, i), (std::array<int, 3>{0, 0, 0})) << i;
  EXPECT_TRUE(std::all_of(p.begin(), p.end(), [](auto v) { return v <= 63; }));
}

// Every drawing operation in XOR mode changes exactly its own pixels (each
// once, so XOR with a non-zero colour changes every one of them), and drawn
// twice leaves the screen as it was. Off the screen nothing is drawn.
TEST(XorDrawing, ChangesExactlyItsPixelsAndDrawnTwiceRestoresTheScreen) {
  struct Case {
    const char* name;
    std::function<void(Display&)> draw;
    long changed;  // pixels the first drawing changes
  };
  const std::vector<Case> cases = {
      {"point", [](Display& d) { d.DrawPoint(kXor, 0xFF, 10, 10); }, 1},
      {"line", [](Display& d) { d.DrawLine(kXor, 0xFF, 3, 400, 600, 7); }, 598},
      {"steep line", [](Display& d) { d.DrawLine(kXor, 0x55, 100, 0, 101, 479); }, 480},
      {"box", [](Display& d) { d.DrawBox(kXor, 0xFF, 20, 30, 120, 90); }, 2 * 101 + 2 * 59},
      {"1-wide box", [](Display& d) { d.DrawBox(kXor, 0xFF, 5, 5, 5, 50); }, 46},
      {"2-high box", [](Display& d) { d.DrawBox(kXor, 0xFF, 5, 5, 40, 6); }, 72},
      {"fill", [](Display& d) { d.FillBox(kXor, 0xFF, 50, 60, 70, 80); }, 21 * 21},
      {"cell-sized fill", [](Display& d) { d.FillBox(kXor, 0xFF, 9, 9, 11, 11); }, 9},
      {"wide fill", [](Display& d) { d.FillBox(kXor, 0x0F, 0, 100, 639, 103); }, 640 * 4},
      {"text", [](Display& d) { d.DrawText(kXor, 0xF0, 0x0F, "Ab 9?", 300, 200); }, 5 * 8 * 14},
      // All four sides lie off the screen.
      {"box around the screen", [](Display& d) { d.DrawBox(kXor, 0xFF, -10, -10, 700, 500); }, 0},
      // Only the top side (x 0..100) and the right side (y 20..479) show,
      // their shared corner once.
      {"clipped box", [](Display& d) { d.DrawBox(kXor, 0xFF, -10, 20, 100, 500); }, 101 + 460 - 1},
      // "e" whole and two columns of "d", 10 rows of each.
      {"clipped text", [](Display& d) { d.DrawText(kXor, 1, 2, "edge", 630, 470); }, (8 + 2) * 10},
  };
  for (const Case& c : cases) {
    Display d;
    d.SetMode640();
    Pattern(d);
    const auto before = Snapshot(d);
    c.draw(d);
    EXPECT_EQ(Changed(d, before), c.changed) << c.name;
    c.draw(d);
    EXPECT_EQ(Changed(d, before), 0) << c.name;
  }
}

// A clipped outline changes the visible parts of its sides and nothing else.
TEST(XorDrawing, ClippedBoxChangesOnlyItsVisibleSides) {
  Display d;
  d.SetMode640();
  Pattern(d);
  const auto before = Snapshot(d);
  d.DrawBox(kXor, 0xFF, -10, 20, 100, 500);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool on_side = (y == 20 && x <= 100) || (x == 100 && y >= 20);
      const auto at = static_cast<std::size_t>(y * 640 + x);
      ASSERT_EQ(d.pixels()[at], on_side ? before[at] ^ 0xFF : before[at]) << x << "," << y;
    }
  }
}

// A set fill writes its colour on exactly its rectangle, whatever its width
// (narrow, cell-sized and wide rows are written in different ways).
TEST(FillBox, SetWritesExactlyItsRectangleAtEveryWidth) {
  for (const int width : {1, 2, 3, 4, 31, 32, 33, 200, 640}) {
    Display d;
    d.SetMode640();
    Pattern(d);
    const auto before = Snapshot(d);
    const int x1 = 640 - width, y1 = 7, y2 = 9;
    d.FillBox(kSet, 0xAB, x1, y1, 639, y2);
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        const bool inside = x >= x1 && y >= y1 && y <= y2;
        const auto at = static_cast<std::size_t>(y * 640 + x);
        ASSERT_EQ(d.pixels()[at], inside ? 0xAB : before[at]) << width << " at " << x << "," << y;
      }
    }
  }
}

// XOR fills change exactly their rectangle at every width (rows are
// worked a word at a time, with the odd pixels after).
TEST(FillBox, XorChangesExactlyItsRectangleAtEveryWidth) {
  for (const int width : {1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 31, 32, 33, 200, 640}) {
    Display d;
    d.SetMode640();
    Pattern(d);
    const auto before = Snapshot(d);
    const int x1 = 640 - width, y1 = 7, y2 = 9;
    d.FillBox(kXor, 0x5A, x1, y1, 639, y2);
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        const bool inside = x >= x1 && y >= y1 && y <= y2;
        const auto at = static_cast<std::size_t>(y * 640 + x);
        ASSERT_EQ(d.pixels()[at], inside ? before[at] ^ 0x5A : before[at])
            << width << " at " << x << "," << y;
      }
    }
  }
}

// A set fill over pixels that already hold its colour but one still
// writes that one and counts as a change, wherever the odd pixel lies.
TEST(FillBox, SetNoticesASinglePixelOfAnotherColour) {
  for (const int width : {1, 2, 4, 5, 8, 9, 16, 17, 40}) {
    for (const int offset : {0, width / 2, width - 1}) {
      Display d;
      d.SetMode640();
      d.FillBox(kSet, 7, 0, 0, 639, 479);
      const int x1 = 100;
      d.DrawPoint(kSet, 9, x1 + offset, 50);
      const auto since = d.version();
      d.FillBox(kSet, 7, x1, 49, x1 + width - 1, 51);
      EXPECT_EQ(d.GetPoint(x1 + offset, 50), 7) << width << " offset " << offset;
      EXPECT_GT(d.version(), since) << width << " offset " << offset;
    }
  }
}

// A drawing that gives no pixel another value changes no version: a
// shape redrawn as it stands, an XOR of colour 0.
TEST(Version, DrawingThatChangesNoPixelKeepsTheVersion) {
  struct Case {
    const char* name;
    std::function<void(Display&)> draw;
    bool first_changes;  // the first drawing on the pattern changes pixels
  };
  const std::vector<Case> cases = {
      {"set fill", [](Display& d) { d.FillBox(kSet, 8, 440, 120, 470, 160); }, true},
      {"set column", [](Display& d) { d.FillBox(kSet, 8, 300, 0, 300, 479); }, true},
      {"set box", [](Display& d) { d.DrawBox(kSet, 7, 0, 0, 396, 396); }, true},
      {"set text", [](Display& d) { d.DrawText(kSet, 7, 8, "Red 12", -3, 470); }, true},
      {"xor 0 fills",
       [](Display& d) {
         for (const int w : {1, 3, 10, 40}) d.FillBox(kXor, 0x100, 10, 10, 10 + w - 1, 20);
       },
       false},
      {"xor 0 box", [](Display& d) { d.DrawBox(kXor, 0, 5, 5, 50, 60); }, false},
      {"xor 0 text", [](Display& d) { d.DrawText(kXor, 0x100, 0, "Grn", 630, 5); }, false},
  };
  for (const Case& c : cases) {
    Display d;
    d.SetMode640();
    Pattern(d);
    auto v = d.version();
    c.draw(d);
    EXPECT_EQ(d.version() != v, c.first_changes) << c.name;
    if (!c.first_changes) continue;
    v = d.version();
    c.draw(d);
    EXPECT_EQ(d.version(), v) << c.name;
  }
}

TEST(DrawBox, EachOutlinePixelOnceForEverySize) {
  struct Case {
    int x1, y1, x2, y2;
    long pixels;
  };
  const std::vector<Case> cases = {
      {10, 10, 10, 10, 1},    {10, 10, 10, 19, 10},
      {10, 10, 19, 10, 10},   {10, 10, 11, 11, 4},
      {10, 10, 12, 12, 8},    {472, 15, 479, 22, 28},
      {0, 0, 396, 396, 1584}, {19, 12, 10, 10, 2 * 10 + 2 * 1},  // corners reversed
  };
  for (const Case& c : cases) {
    Display d;
    d.SetMode640();
    d.DrawBox(kXor, 1, c.x1, c.y1, c.x2, c.y2);
    const auto px = d.pixels();
    const std::ptrdiff_t ones = std::count(px.begin(), px.end(), 1);
    const std::ptrdiff_t others = std::count_if(px.begin(), px.end(), [](auto p) { return p > 1; });
    EXPECT_EQ(ones, c.pixels) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    EXPECT_EQ(others, 0);
    // The corners are on the outline and the inside of a large box is untouched.
    EXPECT_EQ(d.GetPoint(c.x1, c.y1), 1);
    EXPECT_EQ(d.GetPoint(c.x2, c.y2), 1);
  }
}

TEST(DrawLine, EndsIncludedAndEitherDirectionAlike) {
  Display a;
  Display b;
  a.SetMode640();
  b.SetMode640();
  a.DrawLine(kSet, 7, 10, 20, 50, 35);
  b.DrawLine(kSet, 7, 50, 35, 10, 20);
  EXPECT_EQ(a.GetPoint(10, 20), 7);
  EXPECT_EQ(a.GetPoint(50, 35), 7);
  const auto pa = a.pixels();
  EXPECT_EQ(std::count(pa.begin(), pa.end(), 7), 41);  // one pixel per column
  EXPECT_TRUE(std::equal(pa.begin(), pa.end(), b.pixels().begin()));
}

TEST(Clipping, DrawingOutsideTheScreenTouchesNothingElse) {
  Display d;
  d.SetMode320();
  d.FillBox(kSet, 4, -50, -50, 10, 10);      // top left corner only
  d.FillBox(kSet, 5, 310, 190, 5000, 5000);  // bottom right corner only
  d.DrawLine(kSet, 6, -100, 100, -1, 100);   // wholly left of the screen
  d.DrawLine(kSet, 6, -100, 50, 1000, 50);   // across the whole width
  d.DrawPoint(kSet, 6, 320, 0);
  d.DrawPoint(kSet, 6, 0, 200);
  const auto px = d.pixels();
  EXPECT_EQ(std::count(px.begin(), px.end(), 4), 11 * 11);
  EXPECT_EQ(std::count(px.begin(), px.end(), 5), 10 * 10);
  EXPECT_EQ(std::count(px.begin(), px.end(), 6), 320);
  EXPECT_EQ(d.GetPoint(-1, 0), 0);
  EXPECT_EQ(d.GetPoint(0, -1), 0);
  EXPECT_EQ(d.GetPoint(320, 5), 0);
  EXPECT_EQ(d.GetPoint(5, 200), 0);
  EXPECT_EQ(d.GetPoint(319, 199), 5);
}

TEST(DrawText, OpaqueCellsOfEightByFourteen) {
  Display d;
  d.SetMode640();
  d.FillBox(kSet, 9, 0, 0, 639, 479);
  d.DrawText(kSet, 255, 254, "Hi there", 100, 50);
  // Every pixel of the eight cells is foreground or background, none outside.
  long fg = 0;
  for (int y = 40; y < 80; ++y) {
    for (int x = 90; x < 180; ++x) {
      const bool in_cells = x >= 100 && x < 164 && y >= 50 && y < 64;
      const int p = d.GetPoint(x, y);
      if (!in_cells) {
        EXPECT_EQ(p, 9) << x << "," << y;
      } else {
        EXPECT_TRUE(p == 255 || p == 254) << x << "," << y;
        fg += p == 255 ? 1 : 0;
      }
    }
  }
  EXPECT_GT(fg, 0);
  // The blank (cell 2) is all background.
  for (int y = 50; y < 64; ++y) {
    for (int x = 116; x < 124; ++x) EXPECT_EQ(d.GetPoint(x, y), 254);
  }
}

TEST(Font, PrintableCharactersHaveGlyphsOthersAreBlank) {
  for (int code = 0; code < 256; ++code) {
    const GlyphRows& g = FontGlyph(static_cast<unsigned char>(code));
    const bool empty = std::all_of(g.begin(), g.end(), [](auto row) { return row == 0; });
    const bool printable = code > 32 && code < 127;
    EXPECT_EQ(empty, !printable) << code;
  }
  // Code 0 draws a blank cell in the background colour.
  Display d;
  d.SetMode640();
  d.DrawText(kSet, 3, 4, std::string(1, '\0'), 0, 0);
  for (int y = 0; y < 14; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(d.GetPoint(x, y), 4);
  }
}

TEST(Palette, RangesAreClampedAndLevelsKeepSixBits) {
  Display d;
  d.SetMode640();
  std::array<std::uint8_t, 768> in{};
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::uint8_t>(i);
  d.PaletteSet(in, 250, 300);  // clamped to 250..255
  for (int i = 250; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(d.dac()[3 * i + c], in[3 * i + c] & 63);
  }
  EXPECT_EQ(Entry(d.dac(), 249), Entry(DefaultVgaPalette(), 249));
  std::array<std::uint8_t, 768> out{};
  out.fill(99);
  d.PaletteGet(out, -5, 1);  // clamped to 0..1
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[5], 42);
  EXPECT_EQ(out[6], 99);  // entry 2 not read
}

TEST(Version, GrowsOnEveryVisibleChange) {
  Display d;
  d.SetMode640();
  auto v = d.version();
  d.DrawPoint(kSet, 1, 5, 5);
  EXPECT_GT(d.version(), v);
  v = d.version();
  std::array<std::uint8_t, 768> p{};
  d.PaletteSet(p, 3, 3);
  EXPECT_GT(d.version(), v);
  v = d.version();
  d.SetMode320();
  EXPECT_GT(d.version(), v);
}

// Plans `changes` against the display: every pixel that differs from the
// screen as it last planned lies inside one of the new plan's bands (or the
// plan shows everything), and the planner then holds the display's pixels.
::testing::AssertionResult BandsCover(ScreenChanges& changes, const Display& d) {
  const std::vector<std::uint8_t> before(changes.shown().begin(), changes.shown().end());
  if (changes.Plan(d)) return ::testing::AssertionSuccess();
  if (!std::equal(before.begin(), before.end(), d.pixels().begin()) && changes.bands().empty()) {
    return ::testing::AssertionFailure() << "changes but no band";
  }
  for (int y = 0; y < d.height(); ++y) {
    for (int x = 0; x < d.width(); ++x) {
      const auto at = static_cast<std::size_t>(y * d.width() + x);
      if (d.pixels()[at] == before[at]) continue;
      const bool inside = std::any_of(
          changes.bands().begin(), changes.bands().end(),
          [&](const ScreenBand& b) { return x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1; });
      if (!inside) return ::testing::AssertionFailure() << "pixel " << x << "," << y;
    }
  }
  if (!std::equal(changes.shown().begin(), changes.shown().end(), d.pixels().begin())) {
    return ::testing::AssertionFailure() << "the planner's copy differs from the screen";
  }
  return ::testing::AssertionSuccess();
}

// A block image of w x h pixels of colours from `first` up.
std::vector<std::uint8_t> Block(int w, int h, int first) {
  std::vector<std::uint8_t> b = {static_cast<std::uint8_t>(w - 1), 0,
                                 static_cast<std::uint8_t>(h - 1), 0};
  for (int i = 0; i < w * h; ++i) b.push_back(static_cast<std::uint8_t>(first + i));
  return b;
}

// The planner finds each drawing's changed pixels, clipped to the screen,
// and nothing more once it has planned them.
TEST(ScreenChanges, EachDrawingIsFound) {
  struct Case {
    const char* name;
    std::function<void(Display&)> draw;
    int row;            // a row the drawing changed
    int first, last;    // columns of the line, cells or block there
    int untouched_row;  // a row it did not reach
  };
  const std::vector<Case> cases = {
      {"point", [](Display& d) { d.DrawPoint(kSet, 3, 300, 5); }, 5, 300, 300, 4},
      {"xor line", [](Display& d) { d.DrawLine(kXor, 0x11, 50, 60, 5, 3); }, 30, 5, 50, 61},
      {"line off the right", [](Display& d) { d.DrawLine(kSet, 2, 600, 10, 700, 12); }, 11, 600,
       639, 13},
      {"fill", [](Display& d) { d.FillBox(kSet, 9, 40, 9, 20, 7); }, 8, 20, 40, 10},
      {"xor fill cut left", [](Display& d) { d.FillBox(kXor, 0x80, -5, 100, 2, 101); }, 101, 0, 2,
       102},
      {"box", [](Display& d) { d.DrawBox(kSet, 1, 10, 200, 30, 220); }, 210, 10, 30, 221},
      {"box cut right", [](Display& d) { d.DrawBox(kXor, 1, 630, 20, 650, 40); }, 30, 630, 639, 41},
      {"text", [](Display& d) { d.DrawText(kSet, 15, 1, "ab", 100, 50); }, 55, 100, 115, 64},
      {"text cut left", [](Display& d) { d.DrawText(kXor, 15, 1, "abc", -3, 50); }, 50, 0, 20, 49},
      {"text cut right", [](Display& d) { d.DrawText(kSet, 15, 1, "abcdef", 620, 0); }, 13, 620,
       639, 14},
      {"block", [](Display& d) { d.BlockPut(kSet, 70, 300, Block(5, 2, 1)); }, 301, 70, 74, 302},
      {"xor block cut both sides", [](Display& d) { d.BlockPut(kXor, -3, 478, Block(8, 4, 1)); },
       479, 0, 4, 477},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Display d;
    d.SetMode640();
    Pattern(d);
    ScreenChanges changes;
    ASSERT_TRUE(changes.Plan(d));  // the first plan shows everything
    c.draw(d);
    EXPECT_TRUE(BandsCover(changes, d));
    for (const ScreenBand& band : changes.bands()) {
      EXPECT_GE(band.x0, c.first);
      EXPECT_LE(band.x1, c.last);
      EXPECT_TRUE(c.untouched_row < band.y0 || c.untouched_row > band.y1);
    }
    EXPECT_TRUE(std::any_of(changes.bands().begin(), changes.bands().end(),
                            [&](const ScreenBand& b) { return c.row >= b.y0 && c.row <= b.y1; }));
    // Nothing is new to a planner that looked after the drawing.
    EXPECT_FALSE(changes.Plan(d));
    EXPECT_TRUE(changes.bands().empty());
  }
}

// One random drawing, often partly off the screen, often on the top rows so
// that they collect more changes than a row keeps spans for.
void RandomDrawing(Display& d, std::mt19937& random) {
  const auto any = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  const int w = d.width();
  const int h = d.height();
  const int mode = any(0, 1) == 0 ? kSet : kXor;
  const int colour = any(0, 255);
  const int x = any(-40, w + 40);
  const int y = any(0, 2) == 0 ? any(-3, 10) : any(-40, h + 40);
  switch (any(0, 5)) {
    case 0:
      d.DrawPoint(mode, colour, x, y);
      break;
    case 1:
      d.DrawLine(mode, colour, x, y, any(-40, w + 40), any(-40, h + 40));
      break;
    case 2:
      d.DrawBox(mode, colour, x, y, x + any(-30, 30), y + any(-30, 30));
      break;
    case 3:
      d.FillBox(mode, colour, x, y, x + any(-30, 30), y + any(-30, 30));
      break;
    case 4: {
      std::string text(static_cast<std::size_t>(any(1, 6)), ' ');
      for (char& ch : text) ch = static_cast<char>(any(32, 126));
      d.DrawText(mode, colour, any(0, 255), text, x, y);
      break;
    }
    default:
      d.BlockPut(mode, x, y, Block(any(1, 20), any(1, 20), colour));
      break;
  }
}

// Planners that look at the screen at different rates, one of them only
// at the end, each find every change since their last look in their bands,
// however many drawings (and a mode set) came between.
TEST(ScreenChanges, PlannersAtAnyRateMissNoChange) {
  struct Presenter {
    int period;  // looks every `period` drawings
    ScreenChanges changes;
  };
  constexpr int kDrawings = 150;
  constexpr int kModeSetAt = 70;
  Display d;
  d.SetMode640();
  Pattern(d);
  std::vector<Presenter> presenters;
  for (const int period : {1, 2, 3, 7, 20, kDrawings}) presenters.push_back({period, {}});
  for (Presenter& p : presenters) p.changes.Plan(d);
  std::mt19937 random(7);
  for (int i = 1; i <= kDrawings; ++i) {
    if (i == kModeSetAt) {
      d.SetMode640();
      d.FillBox(kSet, 5, 0, 0, 300, 100);
    } else {
      RandomDrawing(d, random);
    }
    for (Presenter& p : presenters) {
      if (i % p.period != 0) continue;
      ASSERT_TRUE(BandsCover(p.changes, d)) << "planner every " << p.period << " at " << i;
    }
  }
  // Whatever came before, a drawing after a planner's look is all it sees.
  ScreenChanges& last = presenters.front().changes;
  d.DrawPoint(kSet, d.GetPoint(321, 2) ^ 1, 321, 2);
  EXPECT_FALSE(last.Plan(d));
  ASSERT_EQ(last.bands().size(), 1u);
  EXPECT_EQ(last.bands()[0].x0, 321);
  EXPECT_EQ(last.bands()[0].x1, 321);
  EXPECT_EQ(last.bands()[0].y0, 2);
  EXPECT_EQ(last.bands()[0].y1, 2);
}

// Tall frames and fills redrawn as they stand between other drawings (as
// the panel redraws its frames on every pick) always leave their pixels
// drawn: a redraw skipped because nothing reached the rectangle must never
// skip one that something did reach, whatever the drawing, however many
// drawings came between, and across a mode set.
TEST(RedrawnFrames, EndDrawnWhateverReachedThemBetween) {
  struct Frame {
    bool box;
    int colour, x1, y1, x2, y2;
  };
  const std::vector<Frame> frames = {
      {true, 14, 0, 0, 396, 396},    {true, 14, 535, 74, 637, 176}, {false, 20, 446, 120, 468, 160},
      {false, 3, 600, -10, 600, 40}, {true, 7, 10, 440, 630, 479},
  };
  // Whether the frame's pixels all hold its colour.
  const auto drawn = [](const Display& d, const Frame& f) {
    for (int y = std::max(f.y1, 0); y <= std::min(f.y2, d.height() - 1); ++y) {
      for (int x = std::max(f.x1, 0); x <= std::min(f.x2, d.width() - 1); ++x) {
        const bool outline = x == f.x1 || x == f.x2 || y == f.y1 || y == f.y2;
        if ((outline || !f.box) && d.GetPoint(x, y) != f.colour) return false;
      }
    }
    return true;
  };
  const auto redraw = [](Display& d, const Frame& f) {
    if (f.box) {
      d.DrawBox(kSet, f.colour, f.x1, f.y1, f.x2, f.y2);
    } else {
      d.FillBox(kSet, f.colour, f.x1, f.y1, f.x2, f.y2);
    }
  };
  Display d;
  d.SetMode640();
  std::mt19937 random(11);
  for (int i = 0; i < 400; ++i) {
    if (i == 200) d.SetMode640();
    // Most passes change nothing of the frames, as between two picks.
    if (i % 3 == 0) RandomDrawing(d, random);
    for (const Frame& f : frames) {
      redraw(d, f);
      ASSERT_TRUE(drawn(d, f)) << "frame at " << f.x1 << "," << f.y1 << " after pass " << i;
    }
  }
  // A frame redrawn as it stands changes nothing, and its redraw after a
  // single pixel of it changed puts that pixel back.
  const std::uint64_t before = d.version();
  for (const Frame& f : frames) redraw(d, f);
  EXPECT_EQ(d.version(), before);
  d.DrawPoint(kSet, 0, 0, 200);
  redraw(d, frames[0]);
  EXPECT_EQ(d.GetPoint(0, 200), frames[0].colour);
}

// The text drawn pixel by pixel as the kit defines it: opaque cells, XOR in
// mode 2, set in any other, clipped to the screen.
void ReferenceText(std::vector<std::uint8_t>& pixels, int width, int height, int mode, int fg,
                   int bg, const std::string& text, int x, int y) {
  for (std::size_t k = 0; k < text.size(); ++k) {
    const GlyphRows& glyph = FontGlyph(static_cast<unsigned char>(text[k]));
    for (int row = 0; row < Display::kCellHeight; ++row) {
      for (int column = 0; column < Display::kCellWidth; ++column) {
        const long long px = x + static_cast<long long>(k) * Display::kCellWidth + column;
        const long long py = static_cast<long long>(y) + row;
        if (px < 0 || py < 0 || px >= width || py >= height) continue;
        const bool on = (glyph[static_cast<std::size_t>(row)] & (0x80 >> column)) != 0;
        const auto colour = static_cast<std::uint8_t>((on ? fg : bg) & 0xFF);
        std::uint8_t& pixel = pixels[static_cast<std::size_t>(py * width + px)];
        pixel = mode == kXor ? static_cast<std::uint8_t>(pixel ^ colour) : colour;
      }
    }
  }
}

// DrawText gives the pixels of the reference at every cut of the screen's
// edges, in both modes; only the rows from the first to the last whose
// pixels took another value are new, and a drawing that changes no pixel
// changes no version.
TEST(DrawText, MatchesPixelByPixelDrawingAtEveryClip) {
  struct Case {
    int mode;
    std::string text;
    int x, y;
    bool mode320 = false;
    int fg = 0x1F3, bg = 0x20C;  // only the low byte counts
  };
  constexpr int kMin = std::numeric_limits<int>::min();
  constexpr int kMax = std::numeric_limits<int>::max();
  const std::string longer(100, 'W');
  const std::vector<Case> cases = {
      {kSet, "Ab 9?", 0, 0},
      {kXor, "Ab 9?", 0, 0},
      {kSet, "edge", -3, -5},
      {kXor, "edge", 635, 470},
      {kSet, "cells off", -26, 100},
      {kXor, "cells off", -24, 100},
      {kSet, longer, 630, 10},
      {kXor, longer, -700, 200},
      {kSet, "far", -1000, 5},
      {kSet, "top", 5, -13},
      {kXor, "low", 5, 479},
      {kSet, "gone", 5, 480},
      {kSet, "gone", 640, 5},
      {3, "any mode sets", 1, 1},
      {kSet, "\x01\x7f\xff", 300, 300},
      {kXor, "", 10, 10},
      {kXor, "xor of colour 0 changes nothing", 3, 3, false, 0x100, 0},
      {kSet, "huge", kMin, 10},
      {kSet, "huge", 10, kMax},
      {kSet, "small screen", 250, 190, true},
      {kXor, "small", -4, -4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " at " + std::to_string(c.x) + "," + std::to_string(c.y) + " mode " +
                 std::to_string(c.mode));
    Display d;
    if (c.mode320) {
      d.SetMode320();
    } else {
      d.SetMode640();
    }
    Pattern(d);
    ScreenChanges changes;
    changes.Plan(d);
    for (int pass = 0; pass < 2; ++pass) {  // the second draws over the first
      const auto before = Snapshot(d);
      auto want = before;
      ReferenceText(want, d.width(), d.height(), c.mode, c.fg, c.bg, c.text, c.x, c.y);
      const std::uint64_t since = d.version();
      d.DrawText(c.mode, c.fg, c.bg, c.text, c.x, c.y);
      ASSERT_TRUE(std::equal(want.begin(), want.end(), d.pixels().begin())) << "pass " << pass;
      int first = d.height(), last = -1;
      for (int y = 0; y < d.height(); ++y) {
        const auto row = static_cast<std::size_t>(y * d.width());
        if (!std::equal(want.begin() + row, want.begin() + row + d.width(), before.begin() + row)) {
          first = std::min(first, y);
          last = y;
        }
      }
      EXPECT_EQ(d.version() != since, last >= 0) << "pass " << pass;
      EXPECT_TRUE(BandsCover(changes, d));
      for (const ScreenBand& band : changes.bands()) {
        EXPECT_TRUE(band.y0 >= first && band.y1 <= last) << "rows " << band.y0 << ".." << band.y1;
      }
    }
  }
}

}  // namespace
}  // namespace brixo::platform
