// Modes, the default palette, drawing with set and XOR, clipping and text.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/font.h"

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
    const long ones = std::count(px.begin(), px.end(), 1);
    const long others = std::count_if(px.begin(), px.end(), [](auto p) { return p > 1; });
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

}  // namespace
}  // namespace brixo::platform
