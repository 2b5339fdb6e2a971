/*
 * Checks the .PAC byte layout and the model read from it. The encoding tests hold EncodePack's
 * output against sizes and offsets worked out by hand, and the round trip feeds that output to
 * DecodePack. The decoding tests build their files from PackBytes and CellRecord instead, so that
 * these can hold a slot out of range, a slot given twice or a count that is too high. All offsets
 * rest on one layout: 17 title bytes, a two-byte count, the records, then 768 palette bytes.
 * DecodePack either gives nothing and sets the error, or gives a pack with a list of problems.
 */
#include <gtest/gtest.h>

#include "format/fme.h"
#include "format/pac.h"
#include "interop/pack_reading.h"
#include "interop_fixtures.h"

namespace brixo::interop {
namespace {

using namespace format;

using test::FrameWith;
using test::SamplePack;

// Takes ints so that the tests can list plain hex values without a cast on each; values must lie
// in 0 to 255, as higher bits are dropped.
std::vector<std::uint8_t> Hex(std::initializer_list<int> values) {
  std::vector<std::uint8_t> bytes;
  for (int v : values) bytes.push_back(static_cast<std::uint8_t>(v));
  return bytes;
}

// slots[2] is written as slot 3, and the extent as y, y, x, x. The block opens with width - 1 and
// height - 1, both 0 here, then the one pixel, then filler.
TEST(PackEncoding, OneCellFrameIsLaidOutAsTheEditorWritesIt) {
  Pack pack;
  pack.title = "TEST";
  pack.slots[2] = FrameWith({{10, 20}}, 5);
  const std::vector<std::uint8_t> bytes = EncodePack(pack);
  // 19 bytes of header, 14 of record header, a block of 2 * 5 + 2 = 12 bytes and 768 of palette.
  ASSERT_EQ(bytes.size(), 813u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 17), "TEST             ");
  const std::vector<std::uint8_t> record(bytes.begin() + 17, bytes.begin() + 17 + 2 + 26);
  EXPECT_EQ(record,
            Hex({0x01, 0x00,                                                  // count
                 0x03, 0x00, 0x14, 0x00, 0x14, 0x00, 0x0A, 0x00, 0x0A, 0x00,  // slot, extent
                 0x05, 0x00, 0x00, 0x00,                                      // BlockLastWord
                 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

TEST(PackEncoding, EmptyPackIsTitleCountAndPalette) {
  Pack pack;
  pack.palette[0] = 9;
  const std::vector<std::uint8_t> bytes = EncodePack(pack);
  ASSERT_EQ(bytes.size(), 787u);
  EXPECT_EQ(bytes[17], 0);
  EXPECT_EQ(bytes[18], 0);
  EXPECT_EQ(bytes[19], 9);  // the palette follows the header directly
}

// The cases all fit (w + 1) * (h + 1) / 2 + 3. The halves show the rounding: 2 x 2 gives 7.5 and
// goes up to 8, while 2 x 4 gives 10.5 and goes down to 10.
TEST(PackEncoding, StoredBlockSizeRoundsHalvesToEven) {
  const struct {
    int w, h;
    std::int32_t last_word;
  } cases[] = {{1, 1, 5}, {2, 1, 6}, {2, 2, 8}, {2, 4, 10}, {4, 4, 16}, {99, 99, 5003}};
  for (const auto& c : cases) {
    EXPECT_EQ(BlockLastWordFor(c.w, c.h), c.last_word) << c.w << " x " << c.h;
  }
}

TEST(PackEncoding, CornersGiveTheLargestRecordAndDiagonalKeepsItsEmptyCells) {
  Pack pack;
  pack.slots[0] = FrameWith({{0, 0}, {98, 0}, {0, 98}, {98, 98}}, 7);
  pack.slots[1] = FrameWith({{3, 4}, {5, 7}}, 9);
  const std::vector<std::uint8_t> bytes = EncodePack(pack);
  // The block holds words 0 to the last one, so 5003 means 2 * 5003 + 2 = 10008 bytes, and 10022
  // with the 14-byte record header. The second record has last word 13, thus 14 + 28 bytes.
  ASSERT_EQ(bytes.size(), 19 + 10022 + (14 + 2 * BlockLastWordFor(3, 4) + 2) + 768u);
  // The last word follows the slot and the four extent values, five two-byte fields, hence offset
  // 10 in the record.
  EXPECT_EQ(GetInt32(bytes, 19 + 10), 5003);
  // The second record's block: 3 x 4 with only its corners set.
  const std::size_t block = 19 + 10022 + 14;
  // Cells (3, 4) and (5, 7) span 3 x 4, stored as 2 and 3, one less than each size.
  EXPECT_EQ(GetInt16(bytes, block), 2);
  EXPECT_EQ(GetInt16(bytes, block + 2), 3);
  const std::vector<std::uint8_t> pixels(bytes.begin() + block + 4, bytes.begin() + block + 16);
  EXPECT_EQ(pixels, Hex({9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9}));
}

TEST(PackModel, RoundTripsBothWays) {
  const Pack pack = SamplePack();
  const std::vector<std::uint8_t> bytes = EncodePack(pack);
  std::string error;
  const std::optional<PackReading> reading = DecodePack(bytes, &error);
  ASSERT_TRUE(reading) << error;
  EXPECT_TRUE(reading->problems.empty());
  EXPECT_EQ(reading->pack, pack);
  // Encoding again also catches a difference in the bytes that comparing the two models would not
  // show.
  EXPECT_EQ(EncodePack(reading->pack), bytes);
  EXPECT_TRUE(IsWellFormedPack(bytes));
}

TEST(PackModel, UsedExtentIsTheBoundingBoxOfCellsAboveZero) {
  EXPECT_FALSE(UsedExtent(Frame{}));
  // The order is left, top, right, bottom, both ends included. The edges come from different
  // cells: 2 and 9 from (2, 9), 1 from (5, 1) and 7 from (7, 3).
  EXPECT_EQ(UsedExtent(FrameWith({{7, 3}, {2, 9}, {5, 1}}, 1)), (Extent{2, 1, 7, 9}));
}

// A pack file by hand: header, the given records, then the palette.
std::vector<std::uint8_t> PackBytes(std::int16_t count,
                                    const std::vector<std::vector<std::uint8_t>>& records) {
  // The count is passed apart from the records, so a file can promise more of them than it holds.
  std::vector<std::uint8_t> bytes;
  const auto header = EncodePacHeader("HAND", count);
  bytes.insert(bytes.end(), header.begin(), header.end());
  for (const auto& record : records) bytes.insert(bytes.end(), record.begin(), record.end());
  bytes.insert(bytes.end(), 768, 3);
  return bytes;
}

// One record of a single-cell frame at (x, y) in `slot`.
std::vector<std::uint8_t> CellRecord(int slot, int x, int y, std::uint8_t index) {
  // The slot is one-based and goes in unchecked, which lets a test ask for slot 40. Each
  // coordinate stands twice because first and last row and column are the same; 5 is the last word
  // of a 1 x 1 block.
  const auto header = EncodeRecordHeader(
      {static_cast<std::int16_t>(slot), static_cast<std::int16_t>(y), static_cast<std::int16_t>(y),
       static_cast<std::int16_t>(x), static_cast<std::int16_t>(x), 5});
  std::vector<std::uint8_t> record(header.begin(), header.end());
  const std::vector<std::uint8_t> block = {0, 0, 0, 0, index, 0, 0, 0, 0, 0, 0, 0};
  record.insert(record.end(), block.begin(), block.end());
  return record;
}

// The decode succeeds in spite of its problems, while IsWellFormedPack refuses the same bytes. A
// repeated slot is not listed as a problem. The palette must still be read right although the
// count promises one record more than comes before it.
TEST(PackDecoding, ReadsWhatTheEditorReadsAndNamesWhatItPassesOver) {
  std::string error;
  // A record for slot 40 is passed over; the later one for slot 2 replaces the first.
  const auto bytes =
      PackBytes(4, {CellRecord(2, 1, 1, 8), CellRecord(40, 0, 0, 9), CellRecord(2, 5, 6, 4)});
  const std::optional<PackReading> reading = DecodePack(bytes, &error);
  ASSERT_TRUE(reading) << error;
  EXPECT_EQ(reading->pack.title, "HAND             ");
  EXPECT_EQ(reading->pack.palette[767], 3);
  EXPECT_EQ(reading->pack.slots[1], FrameWith({{5, 6}}, 4));
  ASSERT_EQ(reading->problems.size(), 2u);  // slot 40, and a fourth record that is missing
  EXPECT_NE(reading->problems[0].find("slot 40"), std::string::npos);
  EXPECT_NE(reading->problems[1].find("count is 4"), std::string::npos);
  EXPECT_FALSE(IsWellFormedPack(bytes));
}

// 787 is 19 header bytes plus 768 of palette, the size of a pack without records; all zero bytes
// give a count of 0.
TEST(PackDecoding, RefusesFilesTooShortForHeaderAndPalette) {
  std::string error;
  EXPECT_FALSE(DecodePack(std::vector<std::uint8_t>(786, 0), &error));
  EXPECT_NE(error.find("786"), std::string::npos);
  EXPECT_TRUE(DecodePack(std::vector<std::uint8_t>(787, 0), &error));
}

}  // namespace
}  // namespace brixo::interop
