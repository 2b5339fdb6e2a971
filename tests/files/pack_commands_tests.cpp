// Load, Save, New and File Num, and choosing a pack by its number.
#include <gtest/gtest.h>

#include <filesystem>

#include "files/file_names.h"
#include "files/files_rig.h"
#include "files/pac_file.h"
#include "files/pack_commands.h"
#include "format/pac.h"
#include "screen/screen_match.h"
#include "store/frame_store.h"

namespace brixo {
namespace {

using namespace format;

using test::AsBytes;
using test::Bytes;
using test::FilesRig;
using test::Grid;
using test::GridOf;

// Each pack's title carries its number, so a test can tell from the title which file was read or
// that a file was left unchanged.
void WritePacks(FilesRig& r, std::initializer_list<int> numbers) {
  for (int n : numbers)
    r.dir.Write(PacFileName(n), test::AsText(test::EmptyPack("PACK " + std::to_string(n))));
}

int FilesIn(const std::string& dir) {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

// The search covers the numbers 1 to 200 as a ring and ends at the first one that has a pack, or
// after trying them all.
TEST(StepPacNumber, FindsTheNextPackAndWraps) {
  struct Case {
    const char* what;
    std::vector<int> packs;
    int start, step_down, number, found;
  };
  // With only pack 3 present and a start at 3, the search goes all the way round and finds 3
  // again. With no pack it steps from 0 up to 200 and stays there, and the found number of 0 is
  // what tells this apart from finding pack 200.
  const Case cases[] = {
      {"from start-up to the lowest", {3, 7}, 0, 0, 3, 3},
      {"upwards from 200 tries 1 next", {1, 150}, 200, 0, 1, 1},
      {"downwards from 1 tries 200 next", {5, 200}, 1, 1, 200, 200},
      {"a single pack is found again", {3}, 3, 0, 3, 3},
      {"a single pack downwards", {3}, 3, 1, 3, 3},
      {"no pack at all", {}, 0, 0, 200, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FilesRig r;
    for (int n : c.packs) {
      r.dir.Write(PacFileName(n), test::AsText(test::EmptyPack("TITLE OF " + std::to_string(n))));
    }
    r.ed().files.FileNumber = static_cast<std::int16_t>(c.start);
    StepPacNumber(r.ed(), c.step_down ? Step::kDown : Step::kUp);
    EXPECT_EQ(r.ed().files.FileNumber, c.number);
    EXPECT_EQ(r.ed().files.FoundPacNumber, c.found);
    // The title is read from the pack that was found. Without one it becomes seventeen zero bytes,
    // not spaces.
    EXPECT_EQ(r.ed().files.FileTitle, c.found ? FixedText("TITLE OF " + std::to_string(c.found), 17)
                                              : std::string(17, '\0'));
  }
}

// PacFileName gives upper-case names, so on a file system that tells case apart, building the name
// and opening it would miss this file.
TEST(StepPacNumber, PackNamesMatchWhateverTheirCase) {
  FilesRig r;
  r.dir.Write("4.pac", test::AsText(test::EmptyPack("LOWER CASE")));
  StepPacNumber(r.ed(), Step::kUp);
  EXPECT_EQ(r.ed().files.FileNumber, 4);
  EXPECT_EQ(r.ed().files.FileTitle, "LOWER CASE       ");
}

// From 3 the search passes 4, which is taken, and stops at 5. FoundPacNumber follows to 5 although
// no such file exists yet, so after this call it does not prove that there is a pack to read.
TEST(NextFreePacNumber, MovesUpToAFreeNumberAndBlanksTheTitle) {
  FilesRig r;
  WritePacks(r, {1, 3, 4});
  r.ed().files.FileNumber = 3;
  r.ed().files.FileTitle = "SOMETHING        ";
  EXPECT_TRUE(NextFreePacNumber(r.ed()));
  EXPECT_EQ(r.ed().files.FileNumber, 5);
  EXPECT_EQ(r.ed().files.FoundPacNumber, 5);
  EXPECT_EQ(r.ed().files.FileTitle, std::string(17, ' '));
  // The step after 200 is 1, which is taken, so the search ends at 2.
  r.ed().files.FileNumber = 200;
  EXPECT_TRUE(NextFreePacNumber(r.ed()));
  EXPECT_EQ(r.ed().files.FileNumber, 2);
}

TEST(SaveCommand, AnswerNoMovesToAFreeNumberAndSavesTheFrameBeingEdited) {
  const test::TempDir shots;
  const std::string shot = shots.path() + "/save.png";
  // The script is used up in order: No to overwriting pack 3, the title with Enter, then Yes to
  // the save question, whose picture is kept for the check below.
  FilesRig r(std::string(test::kNo) + "type SAVED TITLE\nkey Enter\n" +
             test::ShootingTheQuestion(test::kYes, shot));
  WritePacks(r, {3, 4});
  r.ed().files.FileNumber = 3;
  r.Show(2);
  // The cell is set in the working grid only. SaveCommand has to store that grid in slot 2 before
  // writing, or the file would lack the cell. Index 5 is column 5 of row 0.
  r.ed().grid.WorkGrid[5] = 9;  // painted, not yet stored
  SaveCommand(r.ed());
  EXPECT_EQ(r.ed().files.FileNumber, 5);
  EXPECT_TRUE(test::ShotAsks(shot, "  Save  "));
  EXPECT_EQ(r.ed().files.PacTitle, "SAVED TITLE      ");
  EXPECT_EQ(r.ed().files.FileTitle, "SAVED TITLE      ");
  const Bytes file = AsBytes(r.dir.Read("5.PAC"));
  // Header 19, one record of 26 and palette 768. The record is a 14-byte header plus 2 * 5 + 2 =
  // 12 bytes for a block of one cell.
  ASSERT_EQ(file.size(), 19u + 26u + 768u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 17), "SAVED TITLE      ");
  EXPECT_EQ(GetInt16(file, 19), 2);  // slot
  EXPECT_EQ(GetInt16(file, 25), 5);  // left
  EXPECT_EQ(r.dir.Read("3.PAC"), test::AsText(test::EmptyPack("PACK 3")));
  EXPECT_EQ(r.SlotGrid(2), GridOf({{5, 0, 9}}));
  EXPECT_EQ(r.ed().grid.WorkGrid[5], 9);  // still being edited
}

// Esc drops only the typed text; the save still goes on to its question. The two titles differ
// beforehand so that the file shows which one is written: PacTitle, not FileTitle.
TEST(SaveCommand, EscOnTheTitleKeepsBothTitlesAndTheFileCarriesThePackTitle) {
  const test::TempDir shots;
  const std::string shot = shots.path() + "/save.png";
  FilesRig r(std::string(test::kYes) + "type XYZ\nkey Esc\n" +
             test::ShootingTheQuestion(test::kYes, shot));
  r.dir.Write("1.PAC", test::AsText(test::EmptyPack("ON DISK")));
  r.ed().files.FileNumber = 1;
  r.ed().files.FileTitle = FixedText("ON DISK", 17);
  r.ed().files.PacTitle = FixedText("IN MEMORY", 17);
  r.PutFrame(1, {{2, 2, 2}});
  r.PutFrame(9, {{3, 3, 3}});
  r.Show(1);
  SaveCommand(r.ed());
  // Answering Yes to overwriting keeps number 1, and the final question then shows "OvrWrite"
  // where a save to a free number shows "  Save  ".
  EXPECT_TRUE(test::ShotAsks(shot, "OvrWrite"));
  EXPECT_EQ(r.ed().files.FileTitle, "ON DISK          ");
  EXPECT_EQ(r.ed().files.PacTitle, "IN MEMORY        ");
  const std::string file = r.dir.Read("1.PAC");
  EXPECT_EQ(file.substr(0, 17), "IN MEMORY        ");
  EXPECT_EQ(file.size(), 19u + 2 * 26u + 768u);
  EXPECT_EQ(test::NamesHere(), std::vector<std::string>{"1.PAC"});
}

TEST(SaveCommand, AllNumbersTakenSaysSoAndWritesNothing) {
  FilesRig r(std::string(test::kNo) + std::string(test::kDismiss));
  // A number counts as taken by its file name alone, as "x" is no valid pack. The search finds
  // nothing, so FileNumber has to be 17 again afterwards.
  for (int n = 1; n <= 200; ++n) r.dir.Write(PacFileName(n), "x");
  r.ed().files.FileNumber = 17;
  r.PutFrame(1, {{2, 2, 2}});
  SaveCommand(r.ed());
  EXPECT_TRUE(test::ShowedMessage(r, "All 200 PAC ", "numbers used"));
  EXPECT_EQ(r.ed().files.FileNumber, 17);
  EXPECT_EQ(FilesIn(r.dir.path()), 200);
  EXPECT_EQ(r.dir.Read("17.PAC"), "x");
}

// The script holds one dismissal and no answer, because a missing file is reported without asking
// whether to load.
TEST(LoadCommand, MissingFileIsReportedAndNothingChanges) {
  FilesRig r(test::kDismiss);
  r.ed().files.FileNumber = 7;
  r.PutFrame(2, {{1, 1, 1}});
  LoadCommand(r.ed());
  EXPECT_TRUE(test::ShowedMessage(r, "  7.PAC   ", "Doesnt Exist"));
  EXPECT_EQ(r.SlotGrid(2), GridOf({{1, 1, 1}}));
}

TEST(LoadCommand, SlotsNotInTheFileAreEmptyAndSlotOneIsShown) {
  FilesRig writer;
  writer.PutFrame(4, {{4, 4, 4}});
  writer.PutFrame(9, {{9, 9, 9}});
  writer.ed().files.FileNumber = 2;
  writer.ed().files.PacTitle = FixedText("LOADED", 17);
  ASSERT_TRUE(WritePacFile(writer.ed()));

  FilesRig r(test::kYes);
  std::filesystem::copy_file(writer.dir.path() + "/2.PAC", r.dir.path() + "/2.PAC");
  // Slots 1, 2, 3 and 5 are filled but absent from the file, so they must come out empty, while
  // slot 4 must be replaced. Showing slot 3 makes the later move to slot 1 visible.
  for (int slot : {1, 2, 3, 4, 5}) r.PutFrame(slot, {{slot, 0, 7}});
  r.ed().files.FileNumber = 2;
  r.Show(3);
  LoadCommand(r.ed());
  EXPECT_EQ(r.ed().files.FoundPacNumber, 2);
  EXPECT_EQ(r.ed().store.CurrentFrame, 1);
  EXPECT_EQ(r.ed().store.FrameCount, 2);
  EXPECT_EQ(r.ed().files.PacTitle, "LOADED           ");
  for (int slot = 1; slot <= 32; ++slot) {
    const Grid expected = slot == 4   ? GridOf({{4, 4, 4}})
                          : slot == 9 ? GridOf({{9, 9, 9}})
                                      : Grid(kGridCells);
    EXPECT_EQ(r.SlotGrid(slot), expected) << slot;
  }
}

TEST(LoadCommand, FileThatCannotBeReadLosesNoSlot) {
  FilesRig r(std::string(test::kYes) + std::string(test::kDismiss));
  WritePacks(r, {2});
  for (int slot : {1, 2, 3}) r.PutFrame(slot, {{slot, 0, 7}});
  r.ed().files.FileNumber = 2;
  r.ed().files.PacTitle = FixedText("KEPT", 17);
  {
    // Opening fails only inside this block. The load has already been confirmed by then, so the
    // slots and the title may be cleared only once the file is open.
    test::NoFreeDescriptors full;
    LoadCommand(r.ed());
  }
  EXPECT_TRUE(test::ShowedMessage(r, "Cant open   ", "2.PAC       "));
  for (int slot : {1, 2, 3}) EXPECT_EQ(r.SlotGrid(slot), GridOf({{slot, 0, 7}})) << slot;
  EXPECT_EQ(r.ed().store.FrameCount, 3);
  EXPECT_EQ(r.ed().files.PacTitle, "KEPT             ");
}

TEST(LoadCommand, DeclinedLoadChangesNothing) {
  FilesRig r(test::kNo);
  WritePacks(r, {2});
  r.PutFrame(3, {{3, 0, 7}});
  r.ed().files.FileNumber = 2;
  LoadCommand(r.ed());
  EXPECT_EQ(r.SlotGrid(3), GridOf({{3, 0, 7}}));
}

// Only the slots are emptied: the title, the file number, the palette and the pack on disk stay as
// they were. The message comes first and must be dismissed before the question is asked.
TEST(NewCommand, EmptiesEverySlotAndTouchesNoFile) {
  const test::TempDir shots;
  const std::string shot = shots.path() + "/new.png";
  FilesRig r(std::string(test::kDismiss) + "release\n" +
             test::ShootingTheQuestion(test::kYes, shot));
  WritePacks(r, {1});
  r.ed().files.FileNumber = 1;
  r.ed().files.PacTitle = FixedText("TITLE", 17);
  for (int slot : {1, 8, 32}) r.PutFrame(slot, {{slot, 1, 7}});
  r.Show(8);
  // This is a copy, not a reference, so the comparison after the command sees the palette as it
  // was before.
  const auto palette = r.ed().colour.PaletteBytes;
  NewCommand(r.ed());
  EXPECT_TRUE(test::ShowedMessage(r, "Erasing  PAC", "From  Memory"));
  EXPECT_TRUE(test::ShotAsks(shot, "New  PAC"));
  EXPECT_EQ(r.ed().store.CurrentFrame, 1);
  EXPECT_EQ(r.ed().store.FrameCount, 0);
  for (int slot : {1, 8, 32}) EXPECT_EQ(r.SlotGrid(slot), Grid(kGridCells)) << slot;
  EXPECT_EQ(r.ed().files.PacTitle, "TITLE            ");
  EXPECT_EQ(r.ed().files.FileNumber, 1);
  EXPECT_EQ(r.ed().colour.PaletteBytes, palette);
  EXPECT_EQ(r.dir.Read("1.PAC"), test::AsText(test::EmptyPack("PACK 1")));
}

TEST(FileNumCommand, StepsBothWaysAndShowsTheTitle) {
  FilesRig r;
  WritePacks(r, {3, 7});
  r.ed().files.FileNumber = 3;
  FileNumCommand(r.ed(), Step::kUp);
  EXPECT_EQ(r.ed().files.FileNumber, 7);
  EXPECT_EQ(r.ed().files.FileTitle, "PACK 7           ");
  // Going up from 7 finds nothing as far as 200, wraps to 1 and stops at 3. Going down from 3
  // wraps the other way and comes back to 7.
  FileNumCommand(r.ed(), Step::kUp);
  EXPECT_EQ(r.ed().files.FileNumber, 3);
  FileNumCommand(r.ed(), Step::kDown);
  EXPECT_EQ(r.ed().files.FileNumber, 7);
}

}  // namespace
}  // namespace brixo
