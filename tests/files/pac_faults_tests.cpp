// Pack files that cannot be written or read, and files this writer never
// produces: the editor says so and runs on with nothing lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "files/file_io.h"
#include "files/files_rig.h"
#include "files/pac_file.h"
#include "files/pal_file.h"
#include "format/fme.h"
#include "format/pac.h"
#include "store/frame_store.h"

namespace brixo {
namespace {

using namespace format;

using test::Append;
using test::AsBytes;
using test::Bytes;
using test::Cell;
using test::FilesRig;
using test::Grid;
using test::GridOf;

// One click for each box that may come up; the editor waits at a box until the script presses.
std::string Dismissals(int n) {
  std::string script;
  for (int i = 0; i < n; ++i) script += test::kDismiss;
  return script;
}

// Both numbers are needed: with no found pack, ReadPacFile would take the start-up palette route
// and leave 1.PAC unread.
void ReadPack(FilesRig& r) {
  r.ed().files.FileNumber = 1;
  r.ed().files.FoundPacNumber = 1;
  ReadPacFile(r.ed());
}

// A frame that fills most of the square, so that its record is large.
std::vector<Cell> BigFrame(unsigned seed) {
  // 50 rows of 33 cells, with gaps. The extent is still 97 x 99, and a record stores the whole
  // extent, so it takes more than 9600 bytes.
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> colour(1, 253);
  std::vector<Cell> cells;
  for (int row = 0; row < 99; row += 2) {
    for (int column = 0; column < 99; column += 3) cells.push_back({column, row, colour(gen)});
  }
  return cells;
}

// A record for `slot` holding a 1 x 1 block of `colour` at (column, row).
Bytes OneCellRecord(int slot, int column, int row, int colour) {
  // Five words, the slot and then first and last row and first and last column, followed by the
  // block's size and the block. The size is the number of the last word, counted from 0: 5 means 2
  // * 5 + 2 = 12 bytes. The record is 10 + 4 + 12 = 26 bytes.
  Bytes record;
  for (int v : {slot, row, row, column, column}) Append(record, test::Le16(v));
  Append(record, test::Le32(5));
  Append(record, {0, 0, 0, 0, static_cast<std::uint8_t>(colour), 0, 0, 0, 0, 0, 0, 0});
  return record;
}

// `count` is written as given, whatever the number of records, so a test can make the two
// disagree.
Bytes PackFile(std::string_view title, int count, const std::vector<Bytes>& records) {
  Bytes file = AsBytes(FixedText(title, 17));
  Append(file, test::Le16(count));
  for (const Bytes& record : records) Append(file, record);
  Append(file, test::TestPalette());
  return file;
}

// The save must be all or nothing: a failure partway leaves the earlier 1.PAC byte for byte and no
// other file in the directory.
TEST(PacSaveFault, SaveFailingMidwayLeavesTheOldPackAndNoTemporaryFile) {
  FilesRig r(test::kDismiss);
  r.PutFrame(1, {{1, 1, 1}});
  r.ed().files.FileNumber = 1;
  r.ed().files.PacTitle = FixedText("OLD", 17);
  ASSERT_TRUE(WritePacFile(r.ed()));
  const std::string old_pack = r.dir.Read("1.PAC");

  for (int slot = 2; slot <= 6; ++slot) r.PutFrame(slot, BigFrame(static_cast<unsigned>(slot)));
  // Taken before the save, which goes through the slots and must leave each as it found it.
  std::vector<Grid> grids;
  for (int slot = 1; slot <= 6; ++slot) grids.push_back(r.SlotGrid(slot));
  // Another slot than the last one stored, so a save that does not return to the frame being
  // edited is noticed.
  r.Show(4);
  r.ed().files.PacTitle = FixedText("NEW", 17);
  bool saved = true;
  {
    // The header and the small record take 19 + 26 bytes and two large ones bring the file to
    // about 19000; the next would pass 25000. The limit is lifted before the checks.
    test::FileSizeLimit limit(25000);  // the third large record does not fit
    saved = WritePacFile(r.ed());
  }
  EXPECT_FALSE(saved);
  EXPECT_TRUE(test::ShowedMessage(r, "Cant write  ", "1.PAC       "));
  EXPECT_EQ(r.dir.Read("1.PAC"), old_pack);
  EXPECT_EQ(test::NamesHere(), std::vector<std::string>{"1.PAC"});
  // The editor runs on with every slot as it was, slot 4 on screen.
  EXPECT_EQ(r.ed().store.CurrentFrame, 4);
  for (int slot = 1; slot <= 6; ++slot) EXPECT_EQ(r.SlotGrid(slot), grids[slot - 1]) << slot;
  // The grid must hold slot 4 again, which is element 3 of the list.
  EXPECT_EQ(Grid(r.ed().grid.WorkGrid.begin(), r.ed().grid.WorkGrid.begin() + kGridCells),
            grids[3]);
}

TEST(PacSaveFault, NamesBesideThePackAreNeitherUsedNorTouched) {
  // What an older version took for its temporary file, as a file or as a
  // link to nothing: somebody else's now, and no obstacle.
  struct Case {
    const char* what;
    bool link;
  };
  for (const Case& c : {Case{"file", false}, Case{"dangling link", true}}) {
    SCOPED_TRACE(c.what);
    FilesRig r;
    if (c.link) {
      // The link's target does not exist. Writing through the link would create "nowhere", and the
      // list of names below would show it.
      std::filesystem::create_symlink("nowhere", "1.PAC.TMP");
    } else {
      r.dir.Write("1.PAC.TMP", "somebody else's");
    }
    r.PutFrame(2, {{3, 4, 5}});
    r.ed().files.FileNumber = 1;
    EXPECT_TRUE(WritePacFile(r.ed()));
    // An empty pack is 787 bytes and the one-cell record adds 26.
    EXPECT_EQ(r.dir.Read("1.PAC").size(), 787u + 26u);
    EXPECT_EQ(test::NamesHere(), (std::vector<std::string>{"1.PAC", "1.PAC.TMP"}));
    if (c.link) {
      EXPECT_EQ(std::filesystem::read_symlink("1.PAC.TMP"), "nowhere");
    } else {
      EXPECT_EQ(r.dir.Read("1.PAC.TMP"), "somebody else's");
    }
  }
}

TEST(PacReadFault, PackThatCannotBeOpenedAtStartUpFillsNoSlot) {
  FilesRig r(test::kDismiss);
  // A complete pack that would fill slot 2 if it could be read, so an empty slot 2 shows that
  // nothing came in.
  r.dir.Write("1.PAC", test::AsText(PackFile("OTHER", 1, {OneCellRecord(2, 5, 5, 9)})));
  r.PutFrame(3, {{7, 8, 9}});
  r.ed().files.PacTitle = FixedText("MINE", 17);
  // A copy of the palette before the read, which becomes the expected one once the panel colours
  // are put in.
  auto palette = r.ed().colour.PaletteBytes;
  {
    // The guard ends with this block, so the checks can open files again.
    test::NoFreeDescriptors full;
    ReadPack(r);
  }
  EXPECT_TRUE(test::ShowedMessage(r, "Cant open   ", "1.PAC       "));
  EXPECT_EQ(r.ed().files.PacTitle, "MINE             ");
  EXPECT_EQ(r.SlotGrid(3), GridOf({{7, 8, 9}}));
  EXPECT_EQ(r.ed().store.FrameInfo[2].InUse, 0);
  // The editor goes on with the palette it had, the panel colours in place.
  std::copy(UiColourBytes.begin(), UiColourBytes.end(), palette.begin() + 762);
  EXPECT_EQ(r.ed().colour.PaletteBytes, palette);
  const auto& dac = r.kit().display().dac();
  // The panel colours must reach the display as well, or the panel would be drawn in whatever
  // entries 254 and 255 held.
  EXPECT_EQ(Bytes(dac.begin() + 762, dac.end()), Bytes(UiColourBytes.begin(), UiColourBytes.end()));
}

// The records that are whole stay in their slots, and the count is of the frames loaded, not the 3
// in the header.
TEST(PacReadFault, PackCutShortKeepsWhatItHoldsAndSaysSo) {
  FilesRig r(test::kDismiss);
  r.dir.Write("1.PAC", test::AsText(PackFile("CUT", 3,
                                             {OneCellRecord(1, 1, 1, 4), OneCellRecord(2, 2, 2, 5),
                                              OneCellRecord(3, 3, 3, 6)})));
  // The last 768 bytes count as the palette wherever the file ends. Of the 852 bytes left, 852 -
  // 19 - 768 = 65 are for records: two of 26 and half of the third.
  std::filesystem::resize_file("1.PAC", 19 + 3 * 26 + 768 - 13);
  ReadPack(r);
  EXPECT_TRUE(test::ShowedMessage(r, "Short file  ", "1.PAC       "));
  EXPECT_EQ(r.SlotGrid(1), GridOf({{1, 1, 4}}));
  EXPECT_EQ(r.SlotGrid(2), GridOf({{2, 2, 5}}));
  EXPECT_EQ(r.ed().store.FrameInfo[3].InUse, 0);
  EXPECT_EQ(r.ed().store.FrameCount, 2);
  EXPECT_EQ(r.ed().files.PacTitle, "CUT              ");
}

// The lengths lie around the borders: 18 and 19 on either side of a complete title and count, and
// 786 one short of the 787 that header and palette take together.
TEST(PacReadFault, FilesShorterThanHeaderAndPaletteSaySoAndKeepThePalette) {
  for (std::size_t length : {0u, 10u, 18u, 19u, 400u, 786u}) {
    SCOPED_TRACE(length);
    FilesRig r(test::kDismiss);
    Bytes file = PackFile("SHORT", 1, {OneCellRecord(1, 1, 1, 4)});
    file.resize(length);
    r.dir.Write("1.PAC", test::AsText(file));
    r.ed().files.PacTitle = FixedText("KEEP", 17);
    const auto palette = r.ed().colour.PaletteBytes;
    ReadPack(r);
    EXPECT_TRUE(test::ShowedMessage(r, "Short file  ", ""));
    // Entries 254 and 255 are left out here because the panel colours go in even when the read
    // fails.
    EXPECT_EQ(Bytes(r.ed().colour.PaletteBytes.begin(), r.ed().colour.PaletteBytes.begin() + 762),
              Bytes(palette.begin(), palette.begin() + 762));
    const auto& dac = r.kit().display().dac();
    EXPECT_EQ(Bytes(dac.begin() + 762, dac.end()),
              Bytes(UiColourBytes.begin(), UiColourBytes.end()));
    // The title is taken once the 19 bytes of title and count are there, even though the rest is
    // too short.
    EXPECT_EQ(r.ed().files.PacTitle, length >= 19 ? "SHORT            " : "KEEP             ");
    EXPECT_EQ(r.ed().store.FrameCount, 0);
  }
}

// Each bad record is passed over by its size, so the good one at the end still loads. The four of
// them lead to one message, and the script has one dismissal.
TEST(PacReadFault, RecordsThisEditorCannotHoldAreSkipped) {
  FilesRig r(test::kDismiss);
  Bytes wrong_header = OneCellRecord(7, 10, 10, 3);
  // Byte 14 is the first of the block, after 10 bytes of place and 4 of size. It holds the width
  // less one.
  wrong_header[14] = 1;  // block width 2 for an extent of one column
  // Columns end at 98, so 99 is the first one outside.
  Bytes past_frame = OneCellRecord(8, 99, 10, 3);
  const std::vector<Bytes> records = {OneCellRecord(5, 4, 4, 1),
                                      OneCellRecord(0, 4, 4, 2),
                                      OneCellRecord(33, 4, 4, 2),
                                      past_frame,
                                      wrong_header,
                                      OneCellRecord(6, 98, 98, 8)};
  r.dir.Write("1.PAC", test::AsText(PackFile("MIXED", 6, records)));
  ReadPack(r);
  EXPECT_TRUE(test::ShowedMessage(r, "Bad frames  ", ""));
  EXPECT_EQ(r.SlotGrid(5), GridOf({{4, 4, 1}}));
  EXPECT_EQ(r.SlotGrid(6), GridOf({{98, 98, 8}}));
  // Only slots 5 and 6; the count in the header says 6.
  EXPECT_EQ(r.ed().store.FrameCount, 2);
  for (int slot : {7, 8}) EXPECT_EQ(r.ed().store.FrameInfo[slot].InUse, 0) << slot;
  EXPECT_EQ(r.ed().store.FrameInfo[0].InUse, 0);
}

// A size that cannot be right gives no place where the next record could start, so reading stops
// there and keeps what came before.
TEST(PacReadFault, HugeOrNegativeBlockSizesEndTheRecords) {
  // A last word n means 2 * n + 2 bytes: the first value overflows 32 bits, -1 gives an empty
  // block and -2 a negative one. 5004 gives 10010 bytes, more than the 10008 of a stored picture.
  for (std::int32_t n : {0x7FFFFFFF, -1, -2, 5004}) {
    SCOPED_TRACE(n);
    FilesRig r(test::kDismiss);
    Bytes hostile = OneCellRecord(9, 1, 1, 1);
    const Bytes size = test::Le32(n);
    // The size follows the five words, at offset 10.
    std::copy(size.begin(), size.end(), hostile.begin() + 10);
    r.dir.Write("1.PAC",
                test::AsText(PackFile(
                    "HUGE", 3, {OneCellRecord(4, 2, 2, 2), hostile, OneCellRecord(5, 3, 3, 3)})));
    ReadPack(r);
    EXPECT_EQ(r.SlotGrid(4), GridOf({{2, 2, 2}}));
    EXPECT_EQ(r.ed().store.FrameInfo[9].InUse, 0);
    EXPECT_TRUE(test::ShowedMessage(r, "", "1.PAC       "));  // short or bad, of 1.PAC
  }
}

TEST(PacReadFault, CountBeyondTheRecordsOrBelowZero) {
  {
    FilesRig r(test::kDismiss);
    // The reader must stop where the records end and not trust the 30000.
    r.dir.Write("1.PAC", test::AsText(PackFile("MORE", 30000, {OneCellRecord(4, 2, 2, 2)})));
    ReadPack(r);
    EXPECT_EQ(r.SlotGrid(4), GridOf({{2, 2, 2}}));
    EXPECT_EQ(r.ed().store.FrameCount, 1);
    EXPECT_TRUE(test::ShowedMessage(r, "Short file  ", ""));
  }
  {
    // No dismissal in this script: a negative count is read as a pack without frames, and no
    // message may appear.
    FilesRig r;
    r.dir.Write("1.PAC", test::AsText(PackFile("LESS", -3, {OneCellRecord(4, 2, 2, 2)})));
    ReadPack(r);
    EXPECT_EQ(r.ed().store.FrameCount, 0);
    EXPECT_EQ(r.ed().files.PacTitle, "LESS             ");
  }
}

// A well-formed record of a full 99 x 99 frame of `colour` for `slot`.
Bytes FullFrameRecord(int slot, int colour) {
  // Same layout as OneCellRecord, with rows and columns both from 0 to 98.
  Bytes record;
  for (int v : {slot, 0, 98, 0, 98}) Append(record, test::Le16(v));
  Append(record, test::Le32(kLargestBlockLastWord));
  Bytes block(2 * kLargestBlockLastWord + 2, 0);
  // Width and height less one, as the low bytes of two words; the cells start after them at byte
  // 4. What the 9801 cells leave of the block stays 0.
  block[0] = block[2] = 98;
  std::fill_n(block.begin() + 4, 99 * 99, static_cast<std::uint8_t>(colour));
  Append(record, block);
  return record;
}

TEST(PacReadFault, MoreThan32WellFormedRecordsAreBadFrames) {
  // A pack holds 32 slots: the records past the 32nd are not read, and the
  // file is not short. Small records all fit in what is read of a file;
  // large ones run past it.
  for (const bool large : {false, true}) {
    SCOPED_TRACE(large ? "full frames" : "one cell each");
    FilesRig r(test::kDismiss);
    std::vector<Bytes> records;
    for (int i = 1; i <= 33; ++i) {
      const int slot = (i - 1) % 32 + 1;  // the 33rd names slot 1 again
      // Colour 200 differs from the 1 that slot 1 got first, so reading the extra record would
      // show.
      const int colour = i == 33 ? 200 : slot;
      records.push_back(large ? FullFrameRecord(slot, colour) : OneCellRecord(slot, 4, 4, colour));
    }
    r.dir.Write("1.PAC", test::AsText(PackFile("MANY", 33, records)));
    ReadPack(r);
    EXPECT_TRUE(test::ShowedMessage(r, "Bad frames  ", "1.PAC       "));
    EXPECT_EQ(r.ed().store.FrameCount, 32);
    // Index 4 * 99 + 4 is the cell at (4, 4), which is set in the small records and in the full
    // ones.
    EXPECT_EQ(r.SlotGrid(1)[4 * 99 + 4], 1) << "the 33rd record is not read";
    EXPECT_EQ(r.SlotGrid(32)[4 * 99 + 4], 32);
  }
}

TEST(PaletteLevels, LevelsReadFromFilesKeepTheirLowSixBits) {
  struct Case {
    std::uint8_t stored;
    std::uint8_t level;
  };
  // Keeping six bits means the remainder by 64: 200 = 3 * 64 + 8 gives 8, and 64 gives 0. 63 is
  // the largest level that passes unchanged.
  const Case cases[] = {{0, 0}, {63, 63}, {64, 0}, {127, 63}, {200, 8}, {255, 63}};
  for (const bool pal : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(pal ? "PAL " : "PAC ") + std::to_string(c.stored));
      FilesRig r;
      Bytes palette(768, 1);
      palette[0] = c.stored;          // entry 0 red: CurrentColour's level
      palette[3 * 7 + 2] = c.stored;  // entry 7 blue
      if (pal) {
        r.dir.Write("LEVELS.PAL", test::AsText(palette));
        r.ed().files.PalName = "LEVELS";
        ReadPalFile(r.ed());
      } else {
        Bytes file = PackFile("LEVELS", 0, {});
        // The palette replaces the last 768 bytes; the pack has no records, so they follow the
        // count directly.
        std::copy(palette.begin(), palette.end(), file.end() - 768);
        r.dir.Write("1.PAC", test::AsText(file));
        ReadPack(r);
        // Checked for the pack only, since that read also refreshes the current levels.
        EXPECT_EQ(r.ed().colour.CurrentRed, c.level) << "the readout's level";
      }
      EXPECT_EQ(r.ed().colour.PaletteBytes[0], c.level);
      EXPECT_EQ(r.ed().colour.PaletteBytes[3 * 7 + 2], c.level);
      EXPECT_EQ(r.kit().display().dac()[3 * 7 + 2], c.level);
    }
  }
}

// A good pack is damaged at random and read 120 times into the same editor. A round may load
// anything or nothing, but counts and slot numbers must stay in range.
TEST(PacReadFault, DamagedPacksNeverCrashOrFillAnythingButSlots) {
  FilesRig writer;
  // The first slot, one between and the last, with large records so that the damage has much to
  // hit.
  for (int slot : {1, 9, 32}) writer.PutFrame(slot, BigFrame(static_cast<unsigned>(slot)));
  writer.ed().files.FileNumber = 1;
  ASSERT_TRUE(WritePacFile(writer.ed()));
  const Bytes good = AsBytes(writer.dir.Read("1.PAC"));

  // One click a round, so a read may show at most one message.
  FilesRig r(Dismissals(120));
  // A fixed seed, so a failing round comes back on the next run.
  std::mt19937 gen(3);
  for (int round = 0; round < 120; ++round) {
    Bytes file = good;
    std::uniform_int_distribution<std::size_t> at(0, file.size() - 1);
    // Six bytes anywhere, mostly inside the large blocks.
    for (int n = 0; n < 6; ++n) file[at(gen)] = static_cast<std::uint8_t>(gen());
    // Bytes of the first record headers, where damage matters most.
    for (std::size_t i = 17; i < 33; ++i) {
      // Bytes 17 and 18 are the count and 19 to 32 the first record's place and size; each is
      // changed about once in four.
      if (gen() % 4 == 0) file[i] = static_cast<std::uint8_t>(gen());
    }
    // Every third round is also cut, to any length from 0 to one byte less than the whole.
    if (round % 3 == 0) file.resize(at(gen));
    r.dir.Write("1.PAC", test::AsText(file));
    // The editor is used again in each round, so frames from the round before are marked free
    // first.
    for (int slot = 1; slot <= 32; ++slot) r.ed().store.FrameInfo[slot].InUse = 0;
    ReadPack(r);
    ASSERT_GE(r.ed().store.FrameCount, 0);
    ASSERT_LE(r.ed().store.FrameCount, 32);
    // Slots count from 1; element 0 must stay unused even if a damaged record names slot 0.
    ASSERT_EQ(r.ed().store.FrameInfo[0].InUse, 0);
    ASSERT_GE(r.ed().store.CurrentFrame, 1);
    ASSERT_LE(r.ed().store.CurrentFrame, 32);
  }
}

}  // namespace
}  // namespace brixo
