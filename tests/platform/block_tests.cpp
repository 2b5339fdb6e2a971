// Block images: the layout BlockGet writes, BlockPut reads, and the failure rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/display.h"

namespace brixo::platform {
namespace {

int Word(const std::vector<std::uint8_t>& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

TEST(BlockGet, LayoutIsHeaderThenRowsFromTheTop) {
  Display d;
  d.SetMode640();
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 100; ++x) d.DrawPoint(kSet, y * 100 + x, 538 + x, 77 + y);
  }
  std::vector<std::uint8_t> block(4 + 100 * 3 + 1, 0xEE);
  ASSERT_EQ(d.BlockGet(538, 77, 637, 79, block), 1);
  EXPECT_EQ(Word(block, 0), 99);
  EXPECT_EQ(Word(block, 2), 2);
  EXPECT_EQ(block[4], 0);
  EXPECT_EQ(block[4 + 99], 99);
  EXPECT_EQ(block[4 + 100], 100);
  EXPECT_EQ(block[4 + 2 * 100 + 5], 205);
  EXPECT_EQ(block[4 + 300], 0xEE);  // nothing written after the image
}

TEST(BlockGet, FailureWritesAZeroHeaderAndNoPixels) {
  struct Case {
    const char* name;
    int x1, y1, x2, y2;
    bool graphics;
  };
  const std::vector<Case> cases = {
      {"right of the screen", 630, 10, 640, 20, true},
      {"below the screen", 10, 470, 20, 480, true},
      {"left of the screen", -1, 0, 5, 5, true},
      {"above the screen", 0, -1, 5, 5, true},
      {"x corners reversed", 20, 10, 10, 20, true},
      {"y corners reversed", 10, 20, 20, 10, true},
      {"text mode has no drawing area", 538, 77, 637, 176, false},
  };
  for (const Case& c : cases) {
    Display d;
    if (c.graphics) d.SetMode640();
    d.FillBox(kSet, 7, 0, 0, 639, 479);
    std::vector<std::uint8_t> block(10010, 0xEE);
    EXPECT_EQ(d.BlockGet(c.x1, c.y1, c.x2, c.y2, block), 0) << c.name;
    EXPECT_EQ(Word(block, 0), 0) << c.name;
    EXPECT_EQ(Word(block, 2), 0) << c.name;
    EXPECT_EQ(block[4], 0xEE) << c.name;
  }
}

TEST(BlockGet, BufferShorterThanTheBlock) {
  Display d;
  d.SetMode640();
  std::vector<std::uint8_t> block(4 + 15, 0xEE);  // 4 x 4 needs 16 pixels
  EXPECT_EQ(d.BlockGet(0, 0, 3, 3, block), 0);
  EXPECT_EQ(Word(block, 0), 0);
  EXPECT_EQ(block[4], 0xEE);
  std::vector<std::uint8_t> tiny(3, 0xEE);
  EXPECT_EQ(d.BlockGet(0, 0, 0, 0, tiny), 0);
  EXPECT_EQ(tiny, std::vector<std::uint8_t>(3, 0xEE));
}

TEST(BlockPut, RoundTripInSetAndXor) {
  Display d;
  d.SetMode640();
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) d.DrawPoint(kSet, (x ^ y) & 0xFF, 538 + x, 77 + y);
  }
  std::vector<std::uint8_t> block(10010);
  ASSERT_EQ(d.BlockGet(538, 77, 637, 176, block), 1);
  Display e;
  e.SetMode640();
  e.FillBox(kSet, 200, 0, 0, 639, 479);
  ASSERT_EQ(e.BlockPut(kSet, 10, 20, block), 1);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) ASSERT_EQ(e.GetPoint(10 + x, 20 + y), (x ^ y) & 0xFF);
  }
  // The value 0 is copied too, and nothing around the block changes.
  EXPECT_EQ(e.GetPoint(10, 20), 0);
  EXPECT_EQ(e.GetPoint(9, 20), 200);
  EXPECT_EQ(e.GetPoint(110, 20), 200);
  EXPECT_EQ(e.GetPoint(10, 120), 200);
  // XOR twice restores.
  std::vector<std::uint8_t> again(10010);
  e.BlockGet(0, 0, 99, 99, again);
  e.BlockPut(kXor, 0, 0, block);
  e.BlockPut(kXor, 0, 0, block);
  std::vector<std::uint8_t> after(10010);
  e.BlockGet(0, 0, 99, 99, after);
  EXPECT_EQ(again, after);
}

TEST(BlockPut, ClipsAtTheScreenEdges) {
  Display d;
  d.SetMode320();
  std::vector<std::uint8_t> block = {2, 0, 1, 0, 1, 2, 3, 4, 5, 6};  // 3 x 2
  EXPECT_EQ(d.BlockPut(kSet, 318, 199, block), 1);
  EXPECT_EQ(d.GetPoint(318, 199), 1);
  EXPECT_EQ(d.GetPoint(319, 199), 2);
  EXPECT_EQ(d.BlockPut(kSet, -2, -1, block), 1);
  EXPECT_EQ(d.GetPoint(0, 0), 6);
  const auto px = d.pixels();
  EXPECT_EQ(std::count_if(px.begin(), px.end(), [](auto p) { return p != 0; }), 3);
}

TEST(BlockPut, ReadsOnlyWhatTheBufferHolds) {
  Display d;
  d.SetMode640();
  // The header asks for 4 x 4 but only one full row and part of the next follow.
  std::vector<std::uint8_t> block = {3, 0, 3, 0, 9, 9, 9, 9, 8, 8};
  EXPECT_EQ(d.BlockPut(kSet, 0, 0, block), 1);
  const auto px = d.pixels();
  EXPECT_EQ(std::count(px.begin(), px.end(), 9), 4);
  EXPECT_EQ(std::count(px.begin(), px.end(), 8), 0);
  // A huge header with a short buffer draws nothing; a buffer without a header fails.
  std::vector<std::uint8_t> huge = {0xFF, 0xFF, 0xFF, 0xFF, 7, 7};
  EXPECT_EQ(d.BlockPut(kSet, 0, 0, huge), 1);
  EXPECT_EQ(std::count(px.begin(), px.end(), 7), 0);
  std::vector<std::uint8_t> short_header = {0, 0, 0};
  EXPECT_EQ(d.BlockPut(kSet, 0, 0, short_header), 0);
}

TEST(BlockPut, OnePixelBlockOfAFailedCapture) {
  // A capture made in text mode stores 0, 0 and no pixels; with a zeroed
  // buffer it draws as a single pixel of colour 0.
  Display text;
  std::vector<std::uint8_t> block(10010, 0);
  EXPECT_EQ(text.BlockGet(538, 77, 637, 176, block), 0);
  Display d;
  d.SetMode640();
  d.FillBox(kSet, 5, 530, 70, 650, 190);
  d.BlockPut(kSet, 538, 77, block);
  EXPECT_EQ(d.GetPoint(538, 77), 0);
  EXPECT_EQ(d.GetPoint(539, 77), 5);
  EXPECT_EQ(d.GetPoint(538, 78), 5);
}

}  // namespace
}  // namespace brixo::platform
