// The format layer on its own: round trips of packs, frame files and
// palettes from a table, the byte layouts of the smallest examples, and how
// the readers pass over damaged input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/fme.h"
#include "format/pac.h"
#include "format/palette.h"

namespace brixo::format {
namespace {

using Bytes = std::vector<std::uint8_t>;

Frame FrameWith(const std::vector<std::pair<int, int>>& cells, std::uint8_t index) {
  Frame frame;
  for (const auto& [x, y] : cells) frame.set(x, y, index);
  return frame;
}

// Every cell used, in a pattern of all indices, with a few 0 cells inside.
Frame FullFrame() {
  // Cell (0, 0) gets index 0, but (1, 0) gets 7 and (0, 1) gets 13, so the used extent still spans
  // the whole square, as the last word 5003 listed for this frame requires.
  Frame frame;
  for (int y = 0; y < kFrameSide; ++y) {
    for (int x = 0; x < kFrameSide; ++x) {
      frame.set(x, y, static_cast<std::uint8_t>((x * 7 + y * 13) % 256));
    }
  }
  return frame;
}

// The frame moved so that its used extent starts at the top left corner:
// what a frame file written from it draws onto an empty frame.
Frame AtCorner(const Frame& frame) {
  Frame moved;
  const std::optional<Extent> extent = UsedExtent(frame);
  // A frame without used cells has no extent, so the result stays empty and the dereferences below
  // are never reached.
  if (!extent) return moved;
  for (int y = extent->top; y <= extent->bottom; ++y) {
    for (int x = extent->left; x <= extent->right; ++x) {
      moved.set(x - extent->left, y - extent->top, frame.at(x, y));
    }
  }
  return moved;
}

struct FrameCase {
  const char* name;
  Frame frame;
  // Counts 16-bit words from 0, so the stored block takes 2 * last_word + 2 bytes: 12 bytes for
  // the single cell's 5.
  std::int32_t last_word;  // of the pack record's stored block
};

// The literal last words fit (width + 1) * (height + 1) / 2 + 3 with a half rounded to the even
// number: 2 x 2 gives 7.5 and so 8, 2 x 4 gives 10.5 and so 10. Every frame here has a used cell,
// which the frame file round trip relies on when it dereferences the extent.
std::vector<FrameCase> FrameCases() {
  Frame corners = FrameWith({{0, 0}, {98, 0}, {0, 98}, {98, 98}}, 9);
  Frame mixed = FrameWith({{30, 40}, {31, 41}}, 200);
  mixed.set(33, 40, 255);
  mixed.set(32, 44, 254);
  return {
      {"one_cell", FrameWith({{10, 20}}, 5), 5},
      {"two_by_one", FrameWith({{10, 20}, {11, 20}}, 3), 6},
      {"two_by_two", FrameWith({{4, 4}, {5, 5}}, 1), 8},
      {"two_by_four", FrameWith({{60, 2}, {61, 5}}, 77), 10},
      {"column", FrameWith({{10, 20}, {10, 21}}, 6), 6},
      {"diagonal_ends", FrameWith({{3, 4}, {80, 90}}, 12), BlockLastWordFor(78, 87)},
      {"corners", corners, 5003},
      {"full", FullFrame(), 5003},
      {"mixed", mixed, BlockLastWordFor(4, 5)},
  };
}

TEST(PackRoundTrip, EachFrameAloneInEverySlotPosition) {
  for (const FrameCase& c : FrameCases()) {
    for (int slot : {1, 17, 32}) {
      Pack pack;
      // Exactly 17 characters fill the title field, so no padding takes part in the comparison.
      pack.title = "ROUND TRIP 17 CHR";
      // Slots are numbered from 1 in the file and from 0 in the array; 1 and 32 are the two ends.
      pack.slots[static_cast<std::size_t>(slot - 1)] = c.frame;
      for (std::size_t i = 0; i < kPaletteBytes; ++i) pack.palette[i] = (i * 5) % 64;
      const Bytes bytes = EncodePack(pack);
      const std::size_t record = kRecordHeaderBytes + 2 * static_cast<std::size_t>(c.last_word) + 2;
      ASSERT_EQ(bytes.size(), kSmallestPacBytes + record) << c.name;
      const std::optional<PackDecoding> decoded = DecodePack(bytes);
      ASSERT_TRUE(decoded) << c.name;
      EXPECT_TRUE(decoded->pack == pack) << c.name << " in slot " << slot;
      EXPECT_TRUE(decoded->passed_over.empty()) << c.name;
      EXPECT_EQ(decoded->end, PacWalkEnd::kAllRecords) << c.name;
      EXPECT_TRUE(IsWellFormedPack(bytes)) << c.name;
      // Encoding the decoded pack again must give the same bytes, which also catches differences
      // that a comparison of packs would not show.
      EXPECT_EQ(EncodePack(decoded->pack), bytes) << c.name;
    }
  }
}

TEST(PackRoundTrip, AllFramesTogetherAndTheEmptyPack) {
  Pack pack;
  const std::vector<FrameCase> cases = FrameCases();
  // Using every third slot leaves gaps, so the stored frame count differs from the highest slot
  // number. Nine cases end at index 24; a twelfth would need index 33, beyond slot 32.
  for (std::size_t i = 0; i < cases.size(); ++i) pack.slots[3 * i] = cases[i].frame;
  const Bytes bytes = EncodePack(pack);
  EXPECT_EQ(GetInt16(bytes, kFrameCountOffset), static_cast<int>(cases.size()));
  const std::optional<PackDecoding> decoded = DecodePack(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->pack == pack);
  EXPECT_EQ(decoded->records_end, bytes.size() - kPaletteBytes);

  const Bytes empty = EncodePack(Pack{});
  EXPECT_EQ(empty.size(), kSmallestPacBytes);
  EXPECT_TRUE(DecodePack(empty)->pack == Pack{});
}

TEST(PackLayout, OneCellExampleByteForByte) {
  Pack pack;
  pack.title = "TEST";
  pack.slots[2] = FrameWith({{10, 20}}, 5);
  const Bytes bytes = EncodePack(pack);
  ASSERT_EQ(bytes.size(), 813u);
  // The 45 bytes are 17 of title, 2 of frame count, 14 of record header and 12 of block; the 768
  // palette bytes bring the file to 813.
  const Bytes head(bytes.begin(), bytes.begin() + 45);
  Bytes expected = {'T', 'E', 'S', 'T'};
  expected.resize(17, ' ');
  // Little-endian words: count 1, slot 3, rows 20 to 20, columns 10 to 10, then last word 5 in
  // four bytes. The block follows with two zero size words, each a size less one, then pixel 5 and
  // zero fill.
  const Bytes rest = {1, 0, 3, 0, 20, 0, 20, 0, 10, 0, 10, 0, 5, 0,
                      0, 0, 0, 0, 0,  0, 5,  0, 0,  0, 0,  0, 0, 0};
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(head, expected);
}

// A pack with the given record headers and block sizes (blocks of zeros
// whose own header matches the extent), then a palette.
Bytes PackOf(int count, const std::vector<PacRecordHeader>& records) {
  const auto header = EncodePacHeader("DAMAGED", static_cast<std::int16_t>(count));
  Bytes bytes(header.begin(), header.end());
  for (const PacRecordHeader& r : records) {
    // A negative last word is raised to 0 before the unsigned conversion, which would otherwise
    // ask for an enormous block.
    Bytes block(2 * static_cast<std::size_t>(std::max(r.frame.block_last_word, 0)) + 2, 0);
    // Last word 0 makes a block of only 2 bytes, too small for both size words.
    if (block.size() >= 4) {
      PutInt16(block, 0, r.frame.right - r.frame.left);
      PutInt16(block, 2, r.frame.bottom - r.frame.top);
    }
    const auto record = EncodeRecordHeader(r);
    bytes.insert(bytes.end(), record.begin(), record.end());
    bytes.insert(bytes.end(), block.begin(), block.end());
  }
  bytes.resize(bytes.size() + kPaletteBytes, 7);
  return bytes;
}

TEST(PackWalk, DamagedRecordsArePassedOverAndAShortFileEndsTheWalk) {
  const PacRecordHeader good{4, 1, 1, 2, 2, 5};
  const PacRecordHeader bad_slot{33, 1, 1, 2, 2, 5};
  // The extent reaches 99 while cells end at 98. The last word agrees with that extent, so the
  // extent alone is at fault.
  const PacRecordHeader bad_extent{5, 1, 99, 2, 2, BlockLastWordFor(1, 99)};
  // One above 5003, the last word of a full 99 x 99 frame.
  const PacRecordHeader oversized{6, 1, 1, 2, 2, 5004};
  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<int> sound;   // indices of the sound records
    std::vector<int> passed;  // indices of the records passed over
    // A record passed over does not stop the walk: its length still leads to the next one, so the
    // good record after a bad slot is found. When the walk does stop early, end_index is the
    // record it failed at, counted from 1; otherwise it is 0.
    PacWalkEnd end;
    int end_index;
    bool well_formed;
  };
  Bytes cut = PackOf(1, {good});
  // Last word 400 claims a block of 802 bytes where 12 are stored.
  PutInt32(cut, kPacHeaderBytes + kRecordLastWordOffset, 400);  // longer than the file
  // Two sound records for the same slot still count as well formed. Records beyond the count do
  // not, although the walk itself ends normally, so well_formed cannot be derived from the walk's
  // end and passed list alone.
  const Case cases[] = {
      {"sound", PackOf(2, {good, good}), {1, 2}, {}, PacWalkEnd::kAllRecords, 0, true},
      {"bad slot between",
       PackOf(3, {good, bad_slot, good}),
       {1, 3},
       {2},
       PacWalkEnd::kAllRecords,
       0,
       false},
      {"extent outside", PackOf(1, {bad_extent}), {}, {1}, PacWalkEnd::kAllRecords, 0, false},
      {"block too large", PackOf(1, {oversized}), {}, {1}, PacWalkEnd::kAllRecords, 0, false},
      {"count above records", PackOf(3, {good}), {1}, {}, PacWalkEnd::kMissingRecord, 2, false},
      {"record past palette", cut, {}, {}, PacWalkEnd::kRecordCutShort, 1, false},
      {"records after the count",
       PackOf(1, {good, good}),
       {1},
       {},
       PacWalkEnd::kAllRecords,
       0,
       false},
      {"negative count", PackOf(-1, {good}), {}, {}, PacWalkEnd::kAllRecords, 0, false},
  };
  for (const Case& c : cases) {
    // The walk's limit leaves out the trailing palette, so palette bytes are not taken for a
    // record; this is how a count of 3 with one record ends at missing record 2.
    const PacWalk walk = WalkPacRecords(c.bytes, GetInt16(c.bytes, kFrameCountOffset),
                                        c.bytes.size() - kPaletteBytes);
    std::vector<int> sound, passed;
    for (const PacRecord& r : walk.records) (r.sound ? sound : passed).push_back(r.index);
    EXPECT_EQ(sound, c.sound) << c.name;
    EXPECT_EQ(passed, c.passed) << c.name;
    EXPECT_EQ(walk.end, c.end) << c.name;
    EXPECT_EQ(walk.end_index, c.end_index) << c.name;
    EXPECT_EQ(IsWellFormedPack(c.bytes), c.well_formed) << c.name;
  }
  EXPECT_FALSE(DecodePack(Bytes(kSmallestPacBytes - 1, 0)));
}

// A frame file keeps the size of the used extent but not its place, so the result is compared with
// the frame moved to the corner.
TEST(FmeRoundTrip, EachFrameComesBackAtTheTopLeftCorner) {
  for (const FrameCase& c : FrameCases()) {
    const Bytes bytes = EncodeFme(c.frame);
    const Extent extent = *UsedExtent(c.frame);
    // The header, then words 2..n of the turned frame's block.
    const std::int32_t n = BlockLastWordFor(extent.height(), extent.width());
    // Words 2..n are n - 1 words, or 2n - 2 bytes: 8 data bytes for one cell, where n is 5.
    ASSERT_EQ(bytes.size(), kFmeHeaderBytes + 2 * static_cast<std::size_t>(n) - 2) << c.name;
    EXPECT_EQ(GetInt32(bytes, kFmeColumnsOffset), extent.width()) << c.name;
    EXPECT_EQ(GetInt32(bytes, kFmeColumnHeightOffset), extent.height()) << c.name;
    const std::optional<FmeDecoding> decoded = DecodeFme(bytes);
    ASSERT_TRUE(decoded) << c.name;
    EXPECT_TRUE(decoded->complete) << c.name;
    Frame back;
    decoded->layer.LayOver(back);
    EXPECT_TRUE(back == AtCorner(c.frame)) << c.name;
    // The original and the moved frame must encode alike, so nothing in the file may depend on
    // where the frame stood.
    EXPECT_EQ(EncodeFme(back), bytes) << c.name;
  }
}

TEST(FmeLayout, OneCellExampleByteForByte) {
  const Bytes bytes = EncodeFme(FrameWith({{78, 10}}, 5));
  Bytes expected = {0xFA, 0xFF, 0xFF, 0xFF, 0xEE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0x20, 0, 0, 0};
  expected.resize(32, ' ');
  // One column of height 1, then zeros in the compression and coded size fields, as the data is
  // raw.
  const Bytes sizes = {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  expected.insert(expected.end(), sizes.begin(), sizes.end());
  expected.resize(56, ' ');
  const Bytes data = {5, 0, 0, 0, 0, 0, 0, 0};
  expected.insert(expected.end(), data.begin(), data.end());
  EXPECT_EQ(bytes, expected);
}

// The pixels a layer draws, in its order: column, row, index.
std::vector<std::tuple<int, int, int>> Drawn(const FrameLayer& layer) {
  std::vector<std::tuple<int, int, int>> drawn;
  for (const FrameLayer::Pixel& p : layer.pixels) drawn.emplace_back(p.x, p.y, p.index);
  return drawn;
}

TEST(FmeDecoding, RawDataIsLaidFromTheCornerAndCodedDataCentred) {
  // Raw 3 x 1: every byte starts a column; a short file draws what it holds.
  Bytes raw(kFmeHeaderBytes, 0);
  PutInt32(raw, kFmeColumnsOffset, 3);
  PutInt32(raw, kFmeColumnHeightOffset, 1);
  raw.insert(raw.end(), {4, 0, 6});
  std::optional<FmeDecoding> d = DecodeFme(raw);
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->complete);
  // Index 0 is listed as a drawn pixel here, not left out as a gap.
  const std::vector<std::tuple<int, int, int>> row = {{0, 0, 4}, {1, 0, 0}, {2, 0, 6}};
  EXPECT_EQ(Drawn(d->layer), row);
  // With two of three bytes left, decoding still returns a layer but reports it as incomplete.
  raw.pop_back();
  EXPECT_FALSE(DecodeFme(raw)->complete);

  // The decoder's worked example: W 2, H 3, three pixels.
  Bytes coded(kFmeHeaderBytes, 0);
  PutInt32(coded, kFmeColumnsOffset, 2);
  PutInt32(coded, kFmeColumnHeightOffset, 3);
  PutInt32(coded, kFmeCompressionOffset, 1);
  // The coded size covers the 8-byte column table, 7 bytes of data and 20 bytes of filler.
  PutInt32(coded, kFmeCodedSizeOffset, 35);
  // The entries 1000 and 1004 differ by 4, the length of column 1. Its 02 0A 0B draws 10 and 11
  // upwards from row 51, and 81 skips a row. Column 2 skips row 51 with 81, then 01 0C draws 12 at
  // row 50.
  const Bytes table_and_data = {0xE8, 0x03, 0,    0,    0xEC, 0x03, 0,   0,
                                0x02, 0x0A, 0x0B, 0x81, 0x81, 0x01, 0x0C};
  coded.insert(coded.end(), table_and_data.begin(), table_and_data.end());
  coded.resize(coded.size() + 20, 0xEE);
  d = DecodeFme(coded);
  ASSERT_TRUE(d);
  // Column 1 from the bottom up, then column 2.
  const std::vector<std::tuple<int, int, int>> expected = {
      {49, 51, 10}, {49, 50, 11}, {50, 50, 12}};
  EXPECT_EQ(Drawn(d->layer), expected);
  EXPECT_FALSE(DecodeFme(Bytes(kFmeHeaderBytes - 1, 0)));
}

TEST(PalRoundTrip, TheFirst768BytesAreThePalette) {
  struct Case {
    const char* name;
    std::size_t size;
    bool read;
  };
  const Case cases[] = {
      {"exact", 768, true}, {"longer", 1000, true}, {"short", 767, false}, {"empty", 0, false}};
  for (const Case& c : cases) {
    Bytes bytes(c.size);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i % 64);
    const std::optional<Palette> palette = DecodePalFile(bytes);
    ASSERT_EQ(palette.has_value(), c.read) << c.name;
    // A refused file was expected here and leaves nothing to compare. It also means bytes holds at
    // least 768 entries below, as std::equal needs.
    if (!palette) continue;
    EXPECT_TRUE(std::equal(palette->begin(), palette->end(), bytes.begin())) << c.name;
    // A palette is itself a valid file of the exact size, so decoding it again must change
    // nothing.
    EXPECT_EQ(*DecodePalFile(*palette), *palette) << c.name;
  }
}

}  // namespace
}  // namespace brixo::format
