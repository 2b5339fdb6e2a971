// The PAL, Extract to .FME and Load FME to Frame commands, and the start-up
// palette: name entry, questions, messages and the names they accept.
#include <gtest/gtest.h>

#include <filesystem>

#include "files/files_rig.h"
#include "files/fme_file.h"
#include "files/pac_file.h"
#include "files/pal_file.h"
#include "screen/screen_match.h"

namespace brixo {
namespace {

using test::AsBytes;
using test::Bytes;
using test::FilesRig;
using test::GridOf;

// Typed over the entry's starting text "Filename": blanks clear its rest, and
// Enter removes them again.
std::string Typed(std::string_view name) { return "type " + FixedText(name, 8) + "\nkey Enter\n"; }

// The palette as the editor holds it; Dac below gives the one the display shows. The tests compare
// both, since a load must change the two together.
Bytes Palette(const Editor& ed) {
  return Bytes(ed.colour.PaletteBytes.begin(), ed.colour.PaletteBytes.end());
}

// Raw levels out of the display's DAC, three bytes an entry, in the order Palette uses.
Bytes Dac(FilesRig& r) {
  const auto& dac = r.kit().display().dac();
  return Bytes(dac.begin(), dac.end());
}

// What a loaded palette must look like: entries 254 and 255 are the panel's, so the bytes from 3 *
// 254 = 762 on are replaced by UiColourBytes. The argument is a copy, so the caller still has the
// file's own bytes to compare with.
Bytes WithPanelColours(Bytes palette) {
  std::copy(UiColourBytes.begin(), UiColourBytes.end(), palette.begin() + 762);
  return palette;
}

// A palette file may define entries 254 and 255, but the screen keeps the panel colours there. The
// file's own values are set aside in SavedUiEntries and come back when a pack is written.
TEST(PalCommand, WhitePanelEntriesStayGreyAndCyanAndGoIntoTheNextPack) {
  const test::TempDir shots;
  const std::string shot = shots.path() + "/pal.png";
  FilesRig r(Typed("PALETTE1") + test::ShootingTheQuestion(test::kYes, shot));
  Bytes palette = test::TestPalette();
  // White in both panel entries, so a load that let them through would show.
  std::fill(palette.begin() + 762, palette.end(), 63);
  Bytes file = palette;
  file.resize(900, 0x11);  // only the first 768 bytes count
  r.dir.Write("PALETTE1.PAL", test::AsText(file));
  // Entry 2 of the test palette has red 2, so a CurrentRed still at 40 below proves that the
  // command left the levels alone.
  r.ed().colour.CurrentColour = 2;
  r.ed().colour.CurrentRed = 40;
  PalCommand(r.ed());
  EXPECT_TRUE(test::ShotAsks(shot, "Load PAL"));
  EXPECT_EQ(r.ed().files.PalName, "PALETTE1");
  EXPECT_EQ(Palette(r.ed()), WithPanelColours(palette));
  EXPECT_EQ(Dac(r), WithPanelColours(palette));
  EXPECT_EQ(r.ed().colour.SavedUiEntries, (std::array<std::uint8_t, 6>{63, 63, 63, 63, 63, 63}));
  EXPECT_EQ(r.ed().colour.CurrentRed, 40);  // the levels are not read again

  r.ed().files.FileNumber = 1;
  ASSERT_TRUE(WritePacFile(r.ed()));
  const std::string pack = r.dir.Read("1.PAC");
  // The palette is the last 768 bytes of a pack. It must hold the white entries from the file and
  // not the panel colours on the screen.
  EXPECT_EQ(pack.substr(pack.size() - 768), test::AsText(palette));
}

TEST(PalCommand, MissingShortAndCancelledLeaveThePalette) {
  struct Case {
    const char* what;
    std::string script;
    std::string line1;
  };
  // The scripts differ in how far each case gets: a missing file goes straight to the message, a
  // short one is found only after the question is answered yes, and Esc ends the command at the
  // name.
  const Case cases[] = {
      {"missing", Typed("NOSUCH") + std::string(test::kDismiss), "File is not "},
      {"shorter than a palette",
       Typed("SHORT") + std::string(test::kYes) + std::string(test::kDismiss), "Short file  "},
      {"cancelled", "type ABC\nkey Esc\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FilesRig r(c.script);
    // 700 bytes of a level the file could set, 68 fewer than the 768 needed, so a partly applied
    // palette would be noticed.
    r.dir.Write("SHORT.PAL", std::string(700, '\x05'));
    const Bytes before = Palette(r.ed());
    PalCommand(r.ed());
    // A cancelled entry shows no message: it would wait for a click the
    // script does not hold.
    if (!c.line1.empty()) {
      EXPECT_TRUE(test::ShowedMessage(r, c.line1, ""));
    }
    EXPECT_EQ(Palette(r.ed()), before);
  }
}

// FoundPacNumber is left as start-up has it, so ReadPacFile takes the palette file instead of a
// pack.
TEST(StartupPalette, RidavizPalIsUsedWhenNoPackWasFound) {
  FilesRig r;
  Bytes palette = test::TestPalette();
  r.dir.Write("RIDAVIZ.PAL", test::AsText(palette));  // any case matches
  r.ed().colour.CurrentColour = 3;
  ReadPacFile(r.ed());
  EXPECT_EQ(Palette(r.ed()), WithPanelColours(palette));
  EXPECT_EQ(Dac(r), WithPanelColours(palette));
  // Entry 3 starts at byte 9. Unlike the PAL command, start-up does refresh the current levels
  // from the palette.
  EXPECT_EQ(r.ed().colour.CurrentRed, palette[9]);
  EXPECT_EQ(r.ed().colour.CurrentGreen, palette[10]);
  EXPECT_EQ(r.ed().colour.CurrentBlue, palette[11]);
}

// With neither pack nor palette file the display's own entries 254 and 255 are what gets saved,
// before the panel colours cover them.
TEST(StartupPalette, WithoutRidavizPalTheDisplayPaletteStaysWithThePanelColours) {
  FilesRig r;
  const Bytes display = Palette(r.ed());
  ReadPacFile(r.ed());
  EXPECT_EQ(Palette(r.ed()), WithPanelColours(display));
  EXPECT_EQ(Dac(r), WithPanelColours(display));
  EXPECT_EQ(Bytes(r.ed().colour.SavedUiEntries.begin(), r.ed().colour.SavedUiEntries.end()),
            Bytes(display.begin() + 762, display.end()));
}

// The same name is extracted twice: the first time the file is new and the question is about
// saving, the second time it exists and the question is about overwriting.
TEST(ExtractCommand, AsksSaveThenOverwriteAndKeepsTheFrame) {
  const test::TempDir shots;
  const std::string save = shots.path() + "/save.png";
  const std::string overwrite = shots.path() + "/overwrite.png";
  FilesRig r(Typed("PICTURE1") + test::ShootingTheQuestion(test::kYes, save) + Typed("PICTURE1") +
             test::ShootingTheQuestion(test::kYes, overwrite));
  r.PutFrame(1, {{10, 20, 5}});
  r.Show(1);
  ExtractFmeCommand(r.ed());
  EXPECT_TRUE(test::ShotAsks(save, "Save FME"));
  // 56 bytes of header and 8 of data for a single cell.
  EXPECT_EQ(r.dir.Read("PICTURE1.FME").size(), 64u);
  ExtractFmeCommand(r.ed());
  EXPECT_TRUE(test::ShotAsks(overwrite, "OvrWrite"));
  EXPECT_EQ(r.ed().files.FmeName, "PICTURE1");
  EXPECT_EQ(r.SlotGrid(1), GridOf({{10, 20, 5}}));
}

// Extract stores the edited grid into its slot before it asks anything, so the painted cell is
// kept even when the answer is no.
TEST(ExtractCommand, StoresTheFrameBeingEditedFirst) {
  FilesRig r(Typed("EDITED") + std::string(test::kNo));
  r.Show(4);
  // Row 3, column 2: the grid is stored by rows of 99 cells.
  r.ed().grid.WorkGrid[99 * 3 + 2] = 6;  // painted, not yet stored
  ExtractFmeCommand(r.ed());
  EXPECT_EQ(r.SlotGrid(4), GridOf({{2, 3, 6}}));
  EXPECT_FALSE(std::filesystem::exists("EDITED.FME"));
}

TEST(LoadFmeCommand, LoadsAnExistingFileAndReportsAMissingOne) {
  const test::TempDir shots;
  const std::string shot = shots.path() + "/load.png";
  FilesRig r(Typed("ONE") + test::ShootingTheQuestion(test::kYes, shot) + Typed("MISSING") +
             std::string(test::kDismiss));
  // A 56-byte header and one data byte, colour 5. The padding the writer adds after the data is
  // left out, and the reader must do without it.
  const Bytes file = {0xFA, 0xFF, 0xFF, 0xFF, 0xEE, 0xFF, 0xFF, 0xFF, 0,   0,   0,   0,
                      32,   0,    0,    0,    ' ',  ' ',  ' ',  ' ',  ' ', ' ', ' ', ' ',
                      ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  1,   0,   0,   0,
                      1,    0,    0,    0,    0,    0,    0,    0,    0,   0,   0,   0,
                      ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  5};
  // Lower case on disk, upper case typed: the lookup must find it all the same.
  r.dir.Write("one.fme", test::AsText(file));
  r.Show(6);
  LoadFmeCommand(r.ed());
  EXPECT_TRUE(test::ShotAsks(shot, "Load FME"));
  EXPECT_EQ(r.SlotGrid(6), GridOf({{0, 0, 5}}));
  LoadFmeCommand(r.ed());
  EXPECT_TRUE(test::ShowedMessage(r, "File is not ", "in directory"));
  // The failed second load must not disturb what the first one put into the slot.
  EXPECT_EQ(r.SlotGrid(6), GridOf({{0, 0, 5}}));
}

// Names with a path separator, a wildcard, a drive colon or nothing but blanks are turned down by
// each of the three commands before any question or file access.
TEST(TypedNames, NamesThatAreNotPlainFileNamesAreRefused) {
  const char* names[] = {"../ABCDE", "A/B/C/DE", "*AAAAAAA", "A?AAAAAA", "C:ABCDEF", "        "};
  enum class Command { Extract, LoadFme, Pal };
  for (Command command : {Command::Extract, Command::LoadFme, Command::Pal}) {
    for (const char* name : names) {
      SCOPED_TRACE(std::string(name) + " for command " + std::to_string(static_cast<int>(command)));
      // A single dismissal is in the script, enough for the refusal and nothing more.
      FilesRig r(Typed(name) + std::string(test::kDismiss));
      r.PutFrame(1, {{10, 20, 5}});
      r.Show(1);
      const Bytes palette = Palette(r.ed());
      switch (command) {
        case Command::Extract:
          ExtractFmeCommand(r.ed());
          break;
        case Command::LoadFme:
          LoadFmeCommand(r.ed());
          break;
        case Command::Pal:
          PalCommand(r.ed());
          break;
      }
      EXPECT_TRUE(test::ShowedMessage(r, "Not a plain ", "file name   "));
      // No question follows: it would wait for a click the script does not hold.
      EXPECT_EQ(r.SlotGrid(1), GridOf({{10, 20, 5}}));
      EXPECT_EQ(Palette(r.ed()), palette);
      // The rig's directory started empty, so even an empty file left by a command would fail
      // here.
      EXPECT_TRUE(std::filesystem::is_empty(r.dir.path()));
      // The first name would land one level above the rig's directory if its dots were followed.
      EXPECT_FALSE(std::filesystem::exists(r.dir.path() + "/../ABCDE.FME"));
    }
  }
}

// Esc stops both commands without a message, so the script needs no click.
TEST(TypedNames, CancelledEntryWritesAndReadsNothing) {
  FilesRig r("type AB\nkey Esc\ntype CD\nkey Esc\n");
  r.PutFrame(1, {{10, 20, 5}});
  r.Show(1);
  ExtractFmeCommand(r.ed());
  LoadFmeCommand(r.ed());
  // Two letters typed over "Filename" replace its first two and leave "lename", as no blanks were
  // typed to clear it. The cancelled text still stays in FmeName.
  EXPECT_EQ(r.ed().files.FmeName, "CDlename");
  EXPECT_TRUE(std::filesystem::is_empty(r.dir.path()));
  EXPECT_EQ(r.SlotGrid(1), GridOf({{10, 20, 5}}));
}

}  // namespace
}  // namespace brixo
