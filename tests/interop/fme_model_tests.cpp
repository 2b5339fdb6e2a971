/*
 * Checks EncodeFme and DecodeFme against bytes written out by hand and against each other.
 * Encoding stores just the extent of the used cells, so a plain file decodes to a picture at the
 * top left, wherever it stood before. RawFme joins a header and pixel bytes to feed the decoder
 * directly, and one test changes the header to mark the columns as coded, which are drawn centred
 * instead. Files that are too short or too wide are refused with a message giving the numbers.
 */
#include <gtest/gtest.h>

#include "format/fme.h"
#include "format/pac.h"
#include "interop/fme_model.h"
#include "interop_fixtures.h"

namespace brixo::interop {
namespace {

using namespace format;

using test::FrameWith;

TEST(FmeEncoding, OneCellFileMatchesTheEditorsBytes) {
  const std::vector<std::uint8_t> bytes = EncodeFme(FrameWith({{10, 20}}, 5));
  ASSERT_EQ(bytes.size(), 64u);
  const std::vector<std::uint8_t> head = {0xFA, 0xFF, 0xFF, 0xFF, 0xEE, 0xFF, 0xFF, 0xFF,
                                          0,    0,    0,    0,    0x20, 0,    0,    0};
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 16), head);
  EXPECT_EQ(std::string(bytes.begin() + 16, bytes.begin() + 32), std::string(16, ' '));
  EXPECT_EQ(GetInt32(bytes, 32), 1);
  EXPECT_EQ(GetInt32(bytes, 36), 1);
  EXPECT_EQ(GetInt32(bytes, 40), 0);
  EXPECT_EQ(GetInt32(bytes, 44), 0);
  EXPECT_EQ(std::string(bytes.begin() + 48, bytes.begin() + 56), std::string(8, ' '));
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 56, bytes.end()),
            (std::vector<std::uint8_t>{5, 0, 0, 0, 0, 0, 0, 0}));

  std::string error;
  EXPECT_EQ(DecodeFme(bytes, &error), FrameWith({{0, 0}}, 5));
}

TEST(FmeEncoding, ColumnsRunFromTheBottomUp) {
  Frame frame = FrameWith({{30, 20}}, 11);  // A
  frame.set(30, 21, 22);                    // B, below A
  const std::vector<std::uint8_t> bytes = EncodeFme(frame);
  ASSERT_EQ(bytes.size(), 66u);
  // Pixel data starts at byte 56, and a column's lowest cell comes first, so B precedes A.
  EXPECT_EQ(bytes[56], 22);
  EXPECT_EQ(bytes[57], 11);
  std::string error;
  Frame expected = FrameWith({{0, 0}}, 11);
  expected.set(0, 1, 22);
  EXPECT_EQ(DecodeFme(bytes, &error), expected);
}

// A raw file of W columns of H bytes.
std::vector<std::uint8_t> RawFme(int w, int h, const std::vector<std::uint8_t>& data) {
  const auto header = EncodeFmeHeader(w, h);
  std::vector<std::uint8_t> bytes(header.begin(), header.end());
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

TEST(FmeDecoding, EveryByteOfAOneRowFileStartsAColumn) {
  std::string error;
  const std::optional<Frame> frame = DecodeFme(RawFme(3, 1, {4, 5, 6}), &error);
  ASSERT_TRUE(frame) << error;
  Frame expected = FrameWith({{0, 0}}, 4);
  expected.set(1, 0, 5);
  expected.set(2, 0, 6);
  EXPECT_EQ(*frame, expected);
}

TEST(FmeDecoding, FullHeightFramesKeepTheirColumns) {
  // Cells in the top and the bottom row give H = 99; each column is cut by 99.
  Frame frame = FrameWith({{0, 0}, {1, 98}}, 3);
  // The used cells touch row 0 and column 0, so the extent starts at the top left and the frame
  // decodes to itself.
  frame.set(1, 50, 4);
  std::string error;
  EXPECT_EQ(DecodeFme(EncodeFme(frame), &error), frame);
  Frame full;
  // Values run from 1 to 250 and skip 0, so no cell counts as empty and the extent is the whole
  // frame.
  for (std::size_t i = 0; i < full.cells.size(); ++i)
    full.cells[i] = static_cast<std::uint8_t>(i % 250 + 1);
  EXPECT_EQ(DecodeFme(EncodeFme(full), &error), full);
}

TEST(FmeDecoding, CodedColumnsAreCentredAndDrawOnlyWhatTheyCarry) {
  // W = 2, H = 3; table 1000, 1004; D: 02 0A 0B 81 | 81 01 0C | 20 more bytes.
  auto header = EncodeFmeHeader(2, 3);
  PutInt32(header, 40, 1);   // coded
  PutInt32(header, 44, 35);  // L = 8 + 27
  std::vector<std::uint8_t> bytes(header.begin(), header.end());
  // The second table entry is 4 more than the first, so the second column starts four bytes later.
  // The first column carries 10 and 11 from the bottom row up; the second passes over the bottom
  // row and carries 12. The 20 filler bytes count in L but draw nothing.
  const std::vector<std::uint8_t> coded = {0xE8, 0x03, 0,    0,    0xEC, 0x03, 0,   0,
                                           0x02, 0x0A, 0x0B, 0x81, 0x81, 0x01, 0x0C};
  bytes.insert(bytes.end(), coded.begin(), coded.end());
  bytes.insert(bytes.end(), 20, 0x01);
  std::string error;
  const std::optional<Frame> frame = DecodeFme(bytes, &error);
  ASSERT_TRUE(frame) << error;
  Frame expected = FrameWith({{49, 51}}, 10);
  expected.set(49, 50, 11);
  expected.set(50, 50, 12);
  EXPECT_EQ(*frame, expected);
}

TEST(FmeDecoding, RefusesFilesItCannotPlace) {
  // Each case misses a limit by one: 55 bytes against a header of 56, 100 columns against 99, 3
  // pixel bytes against the 4 of 2 x 2.
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* says;
  } cases[] = {
      {"shorter than the header", std::vector<std::uint8_t>(55, 0), "55"},
      {"wider than a frame", RawFme(100, 1, std::vector<std::uint8_t>(100, 1)), "100 x 1"},
      {"fewer bytes than W x H", RawFme(2, 2, {1, 2, 3}), "3 pixel bytes"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(DecodeFme(c.bytes, &error)) << c.what;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
  }
}

}  // namespace
}  // namespace brixo::interop
