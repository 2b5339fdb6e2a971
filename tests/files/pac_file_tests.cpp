// The pack file writer and reader: byte layouts, round trips, the palette
// rule, and files this writer never produces.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "edit/grid.h"
#include "files/file_io.h"
#include "files/files_rig.h"
#include "files/pac_file.h"
#include "format/fme.h"
#include "format/pac.h"
#include "screen/panel.h"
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

// Writes the pack of FileNumber 1 with `title`, expecting success.
void WritePack(FilesRig& r, std::string_view title) {
  // The pack is named from FileNumber, so these tests all write 1.PAC. The title is padded to its
  // 17 stored bytes before it reaches the writer.
  r.ed().files.FileNumber = 1;
  r.ed().files.PacTitle = FixedText(title, 17);
  // A fatal failure returns from this helper only. The calling test runs on and compares whatever
  // 1.PAC then holds.
  ASSERT_TRUE(WritePacFile(r.ed()));
}

// Reads pack 1 as start-up does.
void ReadPack(FilesRig& r) {
  r.ed().files.FileNumber = 1;
  // StepPacNumber leaves both numbers equal when it finds a pack, so both are set here to give
  // ReadPacFile the same state.
  r.ed().files.FoundPacNumber = 1;
  ReadPacFile(r.ed());
}

// Takes the expected tail of a pack from PaletteBytes and not from the display, because the two
// can differ in entries 254 and 255, which the panel draws with.
Bytes PaletteAsWritten(const Editor& ed) {
  return Bytes(ed.colour.PaletteBytes.begin(), ed.colour.PaletteBytes.end());
}

// The size adds up as 17 title bytes, 2 for the count, 14 for the record header, 12 for the block
// and 768 for the palette, 813 in all.
TEST(PacWriter, OneCellFrameGivesThe813ByteFile) {
  FilesRig r;
  r.PutFrame(3, {{10, 20, 5}});
  r.Show(1);
  WritePack(r, "TEST");

  Bytes expected = AsBytes("TEST             ");
  // Little-endian words in file order: one record, then slot 3, top 20, bottom 20, left 10, right
  // 10. The last four bytes are BlockLastWord, 5, as a 32-bit value.
  Append(expected, {1, 0, 3, 0, 20, 0, 20, 0, 10, 0, 10, 0, 5, 0, 0, 0});
  // The block opens with width minus one and height minus one, both 0 for a single cell, then the
  // pixel 5. BlockLastWord 5 is the index of the last word, so 6 words or 12 bytes are stored and
  // zeros fill the rest.
  Append(expected, {0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0});
  Append(expected, PaletteAsWritten(r.ed()));
  EXPECT_EQ(r.dir.Read("1.PAC"), test::AsText(expected));
  EXPECT_EQ(r.dir.Read("1.PAC").size(), 813u);
  // The pack must be the one file left behind by the write.
  EXPECT_EQ(test::NamesHere(), std::vector<std::string>{"1.PAC"});
}

// An empty slot gets no record at all, so a pack of nothing but empty slots shrinks to 17 + 2 +
// 768 = 787 bytes.
TEST(PacWriter, PackWithoutUsedSlotsIsTitleCountAndPalette) {
  FilesRig r;
  WritePack(r, "EMPTY");
  Bytes expected = AsBytes("EMPTY            ");
  Append(expected, {0, 0});
  Append(expected, PaletteAsWritten(r.ed()));
  EXPECT_EQ(r.dir.Read("1.PAC"), test::AsText(expected));
  EXPECT_EQ(expected.size(), 787u);
}

// The largest block there is. Its image needs 4 + 99 * 99 = 9805 bytes, but BlockLastWord 5003
// stores 2 * 5003 + 2 = 10008, and the 14 header bytes bring the record to 10022.
TEST(PacWriter, FrameUsingAllFourCornersIsStoredWhole) {
  FilesRig r;
  r.PutFrame(1, {{0, 0, 1}, {98, 0, 2}, {0, 98, 3}, {98, 98, 4}});
  r.Show(1);
  WritePack(r, "CORNERS");
  const std::string file = r.dir.Read("1.PAC");
  ASSERT_EQ(file.size(), 19u + 10022u + 768u);
  const Bytes bytes = AsBytes(file);
  // BlockLastWord follows five 16-bit fields, so it lies 10 bytes into the record, which itself
  // starts at 19 after title and count.
  EXPECT_EQ(GetInt32(bytes, 19 + 10), 5003);
  // The block: 98, 98, then 99 x 99 pixels with the four corners set.
  EXPECT_EQ(GetInt16(bytes, 33), 98);
  EXPECT_EQ(GetInt16(bytes, 35), 98);
  // The record header ends at 19 + 14 = 33 and the block's two size words at 37. From there rows
  // follow each other 99 bytes apart, which puts the lower left corner at 98 * 99.
  const std::size_t pixels = 37;
  EXPECT_EQ(bytes[pixels], 1);
  EXPECT_EQ(bytes[pixels + 98], 2);
  EXPECT_EQ(bytes[pixels + 98 * 99], 3);
  EXPECT_EQ(bytes[pixels + 98 * 99 + 98], 4);
}

// The box around the cells is stored, empty cells included, so two cells on a diagonal take 12
// pixels.
TEST(PacWriter, DiagonalEndsAreStoredWithTheirFullBox) {
  FilesRig r;
  r.PutFrame(2, {{10, 10, 7}, {12, 13, 9}});
  r.Show(2);
  WritePack(r, "DIAG");
  const Bytes bytes = AsBytes(r.dir.Read("1.PAC"));
  // Extent columns 10..12, rows 10..13: a 3 x 4 block, BlockLastWord 13.
  EXPECT_EQ(GetInt16(bytes, 21), 10);  // top
  EXPECT_EQ(GetInt16(bytes, 23), 13);  // bottom
  EXPECT_EQ(GetInt16(bytes, 25), 10);  // left
  EXPECT_EQ(GetInt16(bytes, 27), 12);  // right
  EXPECT_EQ(GetInt32(bytes, 29), 13);
  // BlockLastWord 13 means 14 words, hence 28 bytes from the start of the block.
  Bytes block(bytes.begin() + 33, bytes.begin() + 33 + 28);
  // Width 3 and height 4 are stored as 2 and 3. The 12 pixels run row by row from the 7 at the
  // upper left to the 9 at the lower right, 16 bytes in all, and zeros pad them to 28.
  Bytes expected = {2, 0, 3, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9};
  expected.resize(28, 0);
  EXPECT_EQ(block, expected);

  // Slot 2 is emptied first, so the cells found after reading can only have come from the file.
  r.PutFrame(2, {});
  ReadPack(r);
  EXPECT_EQ(r.SlotGrid(2), GridOf({{10, 10, 7}, {12, 13, 9}}));
}

TEST(PacWriter, ExtentFlashLeavesTheScreenAsItWas) {
  FilesRig r;
  for (const std::vector<Cell>& cells :
       {std::vector<Cell>{{40, 40, 3}}, std::vector<Cell>{{5, 7, 3}, {60, 90, 8}}}) {
    r.PutFrame(1, cells);
    r.Show(1);
    const auto before = r.kit().display().pixels();
    const Bytes screen(before.begin(), before.end());
    MeasureFrameExtent(r.ed());
    const auto after = r.kit().display().pixels();
    EXPECT_EQ(Bytes(after.begin(), after.end()), screen);
  }
  const SlotRecord& info = r.ed().store.FrameInfo[1];
  EXPECT_EQ(info.frame.left, 5);
  EXPECT_EQ(info.frame.right, 60);
  EXPECT_EQ(info.frame.top, 7);
  EXPECT_EQ(info.frame.bottom, 90);
  EXPECT_EQ(info.frame.block_last_word, BlockLastWordFor(56, 84));
}

// After writing, the screen is the current slot as showing it gives: nothing
// of the other slots is left on the grid or in the preview square, and a cell
// painted but never stored is cleared, as showing the slot afresh clears it.
TEST(PacWriter, LeavesTheScreenShowingTheCurrentSlotAlone) {
  FilesRig r;
  r.PutFrame(1, {{0, 0, 5}, {98, 98, 6}, {50, 20, 7}});
  r.PutFrame(2, {{10, 10, 9}});
  r.PutFrame(3, {{0, 98, 11}, {98, 0, 12}});
  for (const bool stray_cell : {false, true}) {
    r.Show(2);
    // The whole screen is compared below, so the readout must be part of the reference picture
    // too.
    DrawSlotReadout(r.ed());
    const auto shown = r.kit().display().pixels();
    const Bytes expected(shown.begin(), shown.end());
    if (stray_cell) {  // on the grid and in WorkGrid, not in the slot
      // Counted row by row from zero, cell 4000 is column 40 of row 40, since 40 * 99 + 40 = 4000.
      // Slot 2 holds nothing there.
      const Rect& cell = r.ed().layout.CellRects[4000];
      r.ed().input.MouseX = static_cast<std::int16_t>(cell.x1 + 2);
      r.ed().input.MouseY = static_cast<std::int16_t>(cell.y1 + 2);
      r.ed().colour.CurrentColour = 20;
      PaintCell(r.ed());
      // Had the click missed the cell, the comparison below would pass without testing anything.
      ASSERT_EQ(r.ed().grid.WorkGrid[4000], 20);
    }
    WritePack(r, "SCREEN");
    const auto written = r.kit().display().pixels();
    EXPECT_EQ(Bytes(written.begin(), written.end()), expected) << "stray cell " << stray_cell;
    EXPECT_EQ(r.ed().store.CurrentFrame, 2);
  }
}

TEST(PacFile, WriteThenReadGivesTheSameSlotsTitleAndPalette) {
  FilesRig r;
  std::mt19937 gen(11);
  std::vector<Grid> grids(33);
  for (int slot : {1, 2, 7, 31, 32}) {
    std::vector<Cell> cells;
    std::uniform_int_distribution<int> pos(0, 98), colour(1, 253), count(1, 60);
    for (int n = count(gen); n > 0; --n) cells.push_back({pos(gen), pos(gen), colour(gen)});
    r.PutFrame(slot, cells);
    grids[static_cast<std::size_t>(slot)] = r.SlotGrid(slot);
  }
  const Bytes palette = test::TestPalette();
  ApplyFilePalette(r.ed(), std::span<const std::uint8_t, 768>(palette.data(), 768));
  const auto saved_ui = r.ed().colour.SavedUiEntries;
  std::vector<Bytes> images(33);
  for (int slot = 1; slot <= 32; ++slot) images[static_cast<std::size_t>(slot)] = r.SlotImage(slot);
  r.Show(7);
  WritePack(r, "ROUND TRIP");
  EXPECT_EQ(r.ed().store.CurrentFrame, 7);
  EXPECT_EQ(r.ed().grid.WorkGrid[0], grids[7][0]);

  // A fresh editor reads it at start-up.
  FilesRig fresh;
  std::filesystem::copy_file(r.dir.path() + "/1.PAC", fresh.dir.path() + "/1.PAC");
  fresh.ed().colour.CurrentColour = 5;
  ReadPack(fresh);
  EXPECT_EQ(fresh.ed().files.PacTitle, "ROUND TRIP       ");
  EXPECT_EQ(fresh.ed().store.FrameCount, 5);
  EXPECT_EQ(fresh.ed().store.CurrentFrame, 1);
  for (int slot = 1; slot <= 32; ++slot) {
    SCOPED_TRACE(slot);
    const bool used = !grids[static_cast<std::size_t>(slot)].empty();
    EXPECT_EQ(fresh.ed().store.FrameInfo[static_cast<std::size_t>(slot)].InUse, used ? 1 : 0);
    if (used) {
      EXPECT_EQ(fresh.SlotGrid(slot), grids[static_cast<std::size_t>(slot)]);
      // The picture: the block header and the 100 x 100 pixels of the square.
      const Bytes image = fresh.SlotImage(slot);
      const Bytes& original = images[static_cast<std::size_t>(slot)];
      EXPECT_EQ(Bytes(image.begin(), image.begin() + 10004),
                Bytes(original.begin(), original.begin() + 10004));
    }
  }
  EXPECT_EQ(fresh.ed().colour.SavedUiEntries, saved_ui);
  Bytes expected_palette = palette;
  std::copy(UiColourBytes.begin(), UiColourBytes.end(), expected_palette.begin() + 762);
  EXPECT_EQ(PaletteAsWritten(fresh.ed()), expected_palette);
  EXPECT_EQ(Bytes(fresh.kit().display().dac().begin(), fresh.kit().display().dac().end()),
            expected_palette);
  // Slot 1 is being edited, and the levels are those of the current colour.
  EXPECT_EQ(Grid(fresh.ed().grid.WorkGrid.begin(), fresh.ed().grid.WorkGrid.begin() + kGridCells),
            grids[1]);
  EXPECT_EQ(fresh.ed().colour.CurrentRed, palette[15]);
  EXPECT_EQ(fresh.ed().colour.CurrentGreen, palette[16]);
  EXPECT_EQ(fresh.ed().colour.CurrentBlue, palette[17]);
}

// The panel needs entries 254 and 255 for itself, yet the pack must carry the palette's own values
// for them. Writing therefore has to restore them first, without letting them reach the display.
TEST(PacFile, PaletteEntriesOfThePanelTravelWithThePack) {
  FilesRig r;
  Bytes palette = test::TestPalette();
  std::fill(palette.begin() + 762, palette.end(), 63);  // white 254 and 255
  ApplyFilePalette(r.ed(), std::span<const std::uint8_t, 768>(palette.data(), 768));
  const auto& dac = r.kit().display().dac();
  EXPECT_EQ(Bytes(dac.begin() + 762, dac.end()), Bytes(UiColourBytes.begin(), UiColourBytes.end()));

  WritePack(r, "WHITE");
  const Bytes file = AsBytes(r.dir.Read("1.PAC"));
  EXPECT_EQ(Bytes(file.end() - 6, file.end()), Bytes(6, 63));
  // PaletteBytes keeps the restored entries; the display keeps the panel colours.
  EXPECT_EQ(Bytes(r.ed().colour.PaletteBytes.begin() + 762, r.ed().colour.PaletteBytes.end()),
            Bytes(6, 63));
  EXPECT_EQ(Bytes(dac.begin() + 762, dac.end()), Bytes(UiColourBytes.begin(), UiColourBytes.end()));
}

TEST(PacReader, PaletteIsTheLast768BytesWhereverTheRecordsEnd) {
  FilesRig r;
  r.PutFrame(4, {{1, 2, 3}});
  WritePack(r, "GAP");
  Bytes file = AsBytes(r.dir.Read("1.PAC"));
  const Bytes palette = test::TestPalette();
  file.resize(file.size() - 768);
  Append(file, Bytes(50, 0x3F));  // bytes between the records and the palette
  Append(file, palette);
  r.dir.Write("1.PAC", test::AsText(file));
  r.PutFrame(4, {});
  ReadPack(r);
  EXPECT_EQ(r.SlotGrid(4), GridOf({{1, 2, 3}}));
  EXPECT_EQ(Bytes(r.ed().colour.PaletteBytes.begin(), r.ed().colour.PaletteBytes.begin() + 762),
            Bytes(palette.begin(), palette.begin() + 762));
  // No message: it would wait for a click the script does not hold.
}

}  // namespace
}  // namespace brixo
