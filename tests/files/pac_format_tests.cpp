// Byte layouts of the pack and frame files, and the rules on sizes and names.
#include <gtest/gtest.h>

#include "files/file_names.h"
#include "files/files_rig.h"
#include "files/pac_file.h"
#include "format/fme.h"
#include "format/pac.h"

namespace brixo {
namespace {

using namespace format;

using test::Append;
using test::AsBytes;
using test::Bytes;
using test::Le16;
using test::Le32;

TEST(BlockSize, StoredBlockRoundsHalvesToEven) {
  struct Case {
    int w, h;
    std::int32_t last_word;
  };
  const Case cases[] = {{1, 1, 5},  {2, 1, 6},  {1, 2, 6}, {2, 2, 8},
                        {2, 4, 10}, {4, 4, 16}, {3, 1, 7}, {99, 99, 5003}};
  for (const Case& c : cases) {
    EXPECT_EQ(BlockLastWordFor(c.w, c.h), c.last_word) << c.w << " x " << c.h;
    // The stored words always hold the block image.
    EXPECT_GE(2 * c.last_word + 2, 4 + c.w * c.h);
  }
}

// Halves move either way to reach an even offset: size 96 leaves 3 / 2 = 1.5, which becomes 2, and
// size 94 leaves 2.5, which also becomes 2. Odd sizes divide exactly, as 97 does to 1.
TEST(BlockSize, CentringOffsetsRoundHalvesToEven) {
  const std::pair<int, int> cases[] = {{98, 0},  {97, 1}, {96, 2}, {94, 2},
                                       {10, 44}, {2, 48}, {1, 49}};
  for (const auto& [size, offset] : cases) {
    EXPECT_EQ(RoundHalfEven(99 - size, 2), offset) << size;
  }
}

TEST(PacLayout, HeaderAndRecordOfTheOneCellExample) {
  Bytes header;
  Append(header, AsBytes("TEST             "));
  Append(header, Le16(1));
  const auto encoded = EncodePacHeader("TEST", 1);
  EXPECT_EQ(Bytes(encoded.begin(), encoded.end()), header);
  const PacHeader decoded = DecodePacHeader(encoded);
  EXPECT_EQ(decoded.title, "TEST             ");
  EXPECT_EQ(decoded.frame_count, 1);

  // Fourteen bytes: slot, top, bottom, left and right in 16 bits each, low byte first, then the
  // last word of the block in 32 bits. Rows come before columns.
  const Bytes record = {3, 0, 20, 0, 20, 0, 10, 0, 10, 0, 5, 0, 0, 0};
  const auto record_bytes = EncodeRecordHeader({3, 20, 20, 10, 10, 5});
  EXPECT_EQ(Bytes(record_bytes.begin(), record_bytes.end()), record);
  const PacRecordHeader back = DecodeRecordHeader(record_bytes);
  EXPECT_EQ(back.slot, 3);
  EXPECT_EQ(back.frame.top, 20);
  EXPECT_EQ(back.frame.bottom, 20);
  EXPECT_EQ(back.frame.left, 10);
  EXPECT_EQ(back.frame.right, 10);
  EXPECT_EQ(back.frame.block_last_word, 5);
}

TEST(PacLayout, TitleIsCutOrPaddedToSeventeenBytes) {
  const auto longer = EncodePacHeader("A TITLE THAT IS TOO LONG", 0);
  EXPECT_EQ(std::string(longer.begin(), longer.begin() + 17), "A TITLE THAT IS T");
  // Seventeen zero bytes are a full-length title, so they are kept and not replaced by spaces.
  // StepPacNumber leaves such a title when it finds no pack.
  const auto zeros = EncodePacHeader(std::string(17, '\0'), 0);
  EXPECT_EQ(std::string(zeros.begin(), zeros.begin() + 17), std::string(17, '\0'));
}

TEST(FmeLayout, WriterHeaderOfTheOneCellExample) {
  Bytes expected;
  Append(expected, {0xFA, 0xFF, 0xFF, 0xFF, 0xEE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 32, 0, 0, 0});
  Append(expected, AsBytes(std::string(16, ' ')));
  Append(expected, Le32(1));
  Append(expected, Le32(1));
  Append(expected, Le32(0));
  Append(expected, Le32(0));
  Append(expected, AsBytes(std::string(8, ' ')));
  const auto header = EncodeFmeHeader(1, 1);
  EXPECT_EQ(Bytes(header.begin(), header.end()), expected);
}

TEST(FmeLayout, ReaderTakesTheLowSixteenBitsSigned) {
  // Each field is 32 bits wide in the file, but only the low half counts: 0x0001FFFF reads as
  // 0xFFFF, which is -1, and 0x00020003 reads as 3.
  auto header = EncodeFmeHeader(0x0001FFFF, 0x00020003);
  PutInt32(header, 40, 0x00010000);  // compression: low half 0, so raw
  PutInt32(header, 44, 0x12348000);
  const FmeHeader decoded = DecodeFmeHeader(header);
  EXPECT_EQ(decoded.columns, -1);
  EXPECT_EQ(decoded.column_height, 3);
  EXPECT_EQ(decoded.compression, 0);
  EXPECT_EQ(decoded.coded_size, -32768);
}

TEST(PacLayout, SoundRecordsAreThoseThisEditorCanHold) {
  // A 2 x 1 block at column 10..11, row 20.
  const Bytes block = {1, 0, 0, 0, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0};
  // Width 2 and height 1 give a last word of 6, hence 2 * 6 + 2 = 14 block bytes. The block opens
  // with width - 1 and height - 1, here 1 and 0, and then come the pixels 5 and 6.
  const PacRecordHeader good{3, 20, 20, 10, 11, 6};
  EXPECT_TRUE(IsSoundRecord(good, block));
  struct Case {
    const char* what;
    PacRecordHeader header;
    Bytes block;
  };
  // Slots run from 1 to 32, columns and rows from 0 to 98, and 5003 is the last word of a full 99
  // x 99 frame. Columns 98..99 still match the block's width of 2, so only the bound can refuse
  // them. Five bytes lose the second pixel, as the image needs 4 + 2.
  const Case bad[] = {
      {"slot 0", {0, 20, 20, 10, 11, 6}, block},
      {"slot 33", {33, 20, 20, 10, 11, 6}, block},
      {"negative extent", {3, -1, 20, 10, 11, 6}, block},
      {"extent past the frame", {3, 20, 20, 98, 99, 6}, block},
      {"left of right reversed", {3, 20, 20, 11, 10, 6}, block},
      {"top below bottom", {3, 21, 20, 10, 11, 6}, block},
      {"block larger than a frame", {3, 20, 20, 10, 11, 5004}, block},
      {"negative block", {3, 20, 20, 10, 11, -1}, block},
      {"header words not the extent", {3, 20, 20, 10, 12, 6}, block},
      {"image cut short", {3, 20, 20, 10, 11, 6}, Bytes(block.begin(), block.begin() + 5)},
  };
  for (const Case& c : bad) EXPECT_FALSE(IsSoundRecord(c.header, c.block)) << c.what;
}

TEST(FileNames, PackNamesAreTheNumberAndPac) {
  EXPECT_EQ(PacFileName(7), "7.PAC");
  EXPECT_EQ(PacFileName(200), "200.PAC");
}

TEST(FileNames, TypedNamesMustBePlainFileNames) {
  for (const char* good : {"A", "FILENAME", "my pic", " lead", "a.b", "x-y_z"}) {
    EXPECT_TRUE(IsPlainFileName(good)) << good;
  }
  // Blank names, path separators, colons, wildcards and control characters are refused. A dot is
  // refused only where it makes the name "." or "..", since "a.b" passes above.
  for (const char* bad :
       {"", "   ", "../UP", "a/b", "a\\b", "C:X", "*", "A?", ".", "..", "tab\there", "del\x7f"}) {
    EXPECT_FALSE(IsPlainFileName(bad)) << bad;
  }
}

}  // namespace
}  // namespace brixo
