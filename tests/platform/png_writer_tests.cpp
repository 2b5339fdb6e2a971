// Screenshots: the file read back is an 8-bit palette PNG whose pixels are the
// palette indices and whose PLTE holds the DAC's levels widened to 8 bits.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/png_writer.h"
#include "support/png_reader.h"
#include "support/rig.h"

namespace brixo::platform {
namespace {

// The expected values fit a shift left by two with the level's top two bits filled in below: 16
// gives 64 + 1 = 65 and 63 gives 252 + 3 = 255. Multiplying by 4 alone would leave full brightness
// at 252.
TEST(PngWriter, ExpandLevelWidensSixBitsToEight) {
  const std::pair<int, int> cases[] = {{0, 0}, {1, 4}, {15, 60}, {16, 65}, {32, 130}, {63, 255}};
  for (const auto& [level, expanded] : cases) {
    EXPECT_EQ(ExpandLevel(static_cast<std::uint8_t>(level)), expanded) << level;
  }
}

TEST(PngWriter, RoundTripKeepsIndicesAndPalette) {
  test::TempDir dir;
  const int width = 7, height = 3;  // not square, odd width: catches row and stride slips
  std::vector<std::uint8_t> indices(width * height);
  // The cast wraps at 256, so pixel 7 holds 259 - 256 = 3. As 37 is odd, the 21 indices all differ
  // and a swapped or shifted pixel shows.
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i * 37);
  PaletteArray dac{};
  // The remainder keeps each level within the DAC's six bits, while neighbouring components
  // differ, so exchanged colour channels are noticed.
  for (std::size_t i = 0; i < dac.size(); ++i) dac[i] = static_cast<std::uint8_t>((i * 7) % 64);

  std::string error;
  ASSERT_TRUE(WriteIndexedPng("round.png", width, height, indices, dac, &error)) << error;
  test::IndexedImage image;
  ASSERT_TRUE(test::ReadIndexedPng("round.png", &image));
  EXPECT_EQ(image.colour_type, 3);
  EXPECT_EQ(image.bit_depth, 8);
  EXPECT_EQ(image.interlace, 0);
  EXPECT_EQ(image.width, width);
  EXPECT_EQ(image.height, height);
  EXPECT_EQ(image.pixels, indices);
  // The palette is written in full although the image has just 21 pixels. The loop below relies on
  // these 256 entries.
  ASSERT_EQ(image.palette.size(), 256u);
  for (std::size_t i = 0; i < 256; ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      EXPECT_EQ(image.palette[i][c], ExpandLevel(dac[3 * i + c])) << i << "/" << c;
    }
  }
}

TEST(PngWriter, ScreenshotHasTheCurrentModesSize) {
  test::TempDir dir;
  Display display;
  struct Case {
    int (Display::*set_mode)();
    int width, height;
  };
  // One display serves both passes, so the second shot also checks that the size follows a change
  // of mode.
  for (const Case& c :
       {Case{&Display::SetMode640, 640, 480}, Case{&Display::SetMode320, 320, 200}}) {
    (display.*c.set_mode)();
    display.DrawPoint(kSet, 200, 0, 0);
    // Marking the corner opposite the first point means a wrong width or height puts this pixel
    // elsewhere.
    display.DrawPoint(kSet, 17, c.width - 1, c.height - 1);
    PaletteArray dac{};
    // The array is indexed by palette entry from 0, even when PaletteSet is asked for entry 17
    // alone. Levels 63, 0 and 1 must come back as 255, 0 and 4.
    dac[3 * 17] = 63;
    dac[3 * 17 + 2] = 1;
    display.PaletteSet(dac, 17, 17);

    std::string error;
    ASSERT_TRUE(WriteScreenshot("screen.png", display, &error)) << error;
    test::IndexedImage image;
    ASSERT_TRUE(test::ReadIndexedPng("screen.png", &image));
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(image.at(0, 0), 200);
    EXPECT_EQ(image.at(c.width - 1, c.height - 1), 17);
    EXPECT_EQ(image.at(1, 0), 0);
    ASSERT_EQ(image.palette.size(), 256u);
    EXPECT_EQ(image.palette[17], (std::array<std::uint8_t, 3>{255, 0, 4}));
  }
}

TEST(PngWriter, FailuresAreReportedAndLeaveNoFile) {
  test::TempDir dir;
  Display display;
  std::string error;
  EXPECT_FALSE(WriteScreenshot("text.png", display, &error));  // text mode
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists("text.png"));

  display.SetMode640();
  // Cleared before each attempt, so that a message left by the previous failure cannot satisfy the
  // check.
  error.clear();
  EXPECT_FALSE(WriteScreenshot("missing/dir/s.png", display, &error));
  EXPECT_FALSE(error.empty());

  // A 4 x 4 image needs 16 indices, so 10 must be refused rather than read past their end.
  const std::vector<std::uint8_t> few(10);
  error.clear();
  EXPECT_FALSE(WriteIndexedPng("short.png", 4, 4, few, PaletteArray{}, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists("short.png"));
}

}  // namespace
}  // namespace brixo::platform
