// The converters' file names and sizes: names up to what the file system
// takes, thumbnails within --size, a sheet's data naming another picture,
// control characters of a file's texts in messages, a frame file's own
// folder's start-up palette, and "-".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "interop/fme_model.h"
#include "interop/palette_formats.h"
#include "interop_fixtures.h"
#include "support/rig.h"

namespace brixo::test {
namespace {

namespace fs = std::filesystem;

class NamesAndSizes : public ::testing::Test {
 protected:
  // The fixture's members are constructed before SetUp runs, so dir_ already exists when the pack
  // is written.
  void SetUp() override { WriteBytes("3.PAC", format::EncodePack(SamplePack())); }
  TempDir dir_;
};

// A name of `length` bytes ending in `extension`.
std::string LongName(std::size_t length, const std::string& extension) {
  // `length` counts the extension too: 231 with ".gif" gives 227 letters and 4 more bytes. It must
  // not be less than the extension's size, as the unsigned subtraction would wrap.
  return std::string(length - extension.size(), 'n') + extension;
}

TEST_F(NamesAndSizes, EveryNameTheFileSystemTakesCanBeWritten) {
  // 255 bytes is the longest file name the usual Linux file systems take; the 256 tried after the
  // loop is one too many.
  for (const std::size_t length : {231u, 232u, 240u, 255u}) {
    const struct {
      std::vector<std::string> args;
      std::string output;
    } cases[] = {
        {{"export", "3.PAC", "--gif", LongName(length, ".gif")}, LongName(length, ".gif")},
        {{"palette", "3.PAC", "--to", LongName(length, ".gpl")}, LongName(length, ".gpl")},
        {{"export", "3.PAC", "--thumbnail", LongName(length, ".png")}, LongName(length, ".png")},
    };
    for (const auto& c : cases) {
      const CommandResult run = RunCommand(c.args);
      EXPECT_EQ(run.status, 0) << length << ": " << run.err;
      EXPECT_TRUE(fs::exists(c.output)) << length;
      // Removed so that the listing at the end of the test shows the pack alone.
      fs::remove(c.output);
    }
  }
  // Past the file system's limit the reason is the system's own.
  const CommandResult run = RunCommand({"export", "3.PAC", "--gif", LongName(256, ".gif")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("File name too long"), std::string::npos) << run.err;
  EXPECT_EQ(ListDirectory("."), std::vector<std::string>{"3.PAC"}) << "no temporary left";
}

TEST_F(NamesAndSizes, AThumbnailIsNeverLargerThanItsSize) {
  const format::Palette palette = SamplePack().palette;
  // A .PAL file here is just the palette's levels, one byte each, with no header.
  WriteBytes("p.PAL", std::vector<std::uint8_t>(palette.begin(), palette.end()));
  // `side` is the width expected for `size`. A palette is drawn as 16 x 16 entries, so 40 gives
  // two pixels per entry and a side of 32, while 128 gives eight and fits exactly. Sizes below 16
  // are met exactly.
  const struct {
    std::string source;
    int size;
    int side;
  } cases[] = {{"p.PAL", 8, 8},     {"p.PAL", 1, 1}, {"p.PAL", 15, 15}, {"p.PAL", 40, 32},
               {"p.PAL", 128, 128}, {"3.PAC", 8, 8}, {"3.PAC", 1, 1}};
  for (const auto& c : cases) {
    // Each run writes over the t.png of the run before and must succeed without --force.
    const CommandResult run =
        RunCommand({"export", c.source, "--thumbnail", "t.png", "--size", std::to_string(c.size)});
    ASSERT_EQ(run.status, 0) << run.err;
    const png::IndexedImage image = ReadPng("t.png");
    EXPECT_LE(std::max(image.width, image.height), c.size) << c.source << " " << c.size;
    EXPECT_EQ(image.width, c.side) << c.source << " " << c.size;
  }
  // Below 16 a palette's thumbnail shows every other entry (size 8).
  ASSERT_EQ(RunCommand({"export", "p.PAL", "--thumbnail", "t.png", "--size", "8"}).status, 0);
  const png::IndexedImage small = ReadPng("t.png");
  // Skipping every other entry makes the second pixel entry 2. Pixel 8 starts the second row of
  // the small picture, which is the third row of the palette: 2 * 16 = 32.
  EXPECT_EQ(small.pixels[1], 2);
  EXPECT_EQ(small.pixels[8], 32);
}

TEST_F(NamesAndSizes, ASheetWhoseDataNamesAnotherPictureIsWarnedOf) {
  ASSERT_EQ(RunCommand({"export", "3.PAC", "--sheet", "s.png", "--data", "s.json"}).status, 0);
  // The copy has the same pixels, so the name is the only thing that can cause the warning.
  fs::copy_file("s.png", "copy.png");
  CommandResult run = RunCommand({"import", "s.png", "--data", "s.json", "--pack", "4.PAC"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
  // A pack of its own keeps this import from meeting the slots filled by the first one. The
  // mismatch is only a warning, so the status stays 0.
  run = RunCommand({"import", "copy.png", "--data", "s.json", "--pack", "5.PAC"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("s.json: warning: its meta.image names \"s.png\", not copy.png"),
            std::string::npos)
      << run.err;
}

// Texts that a stranger's sheet data carries into a message reach the
// terminal with their control characters shown, never as escape sequences.
TEST_F(NamesAndSizes, ControlCharactersOfAFilesTextsAreShownNotSentToTheTerminal) {
  ASSERT_EQ(RunCommand({"export", "3.PAC", "--sheet", "s.png", "--data", "s.json"}).status, 0);
  const std::vector<std::uint8_t> bytes = ReadBytes("s.json");
  // The doubled backslashes put JSON escapes into the file, which become real control characters
  // once parsed: ESC, BEL and U+009B, a one-character form of ESC [. In `says` they stand for the
  // visible text, such as the four characters \x1b. An x of 9999 puts the frame outside the sheet,
  // so that an error quotes its name.
  const struct {
    std::string from;  // replaced, once, in the exported data
    std::string to;
    std::string says;
  } cases[] = {
      {"\"image\": \"s.png\"", "\"image\": \"\\u001b[2Jx.png\"",
       "its meta.image names \"\\x1b[2Jx.png\""},
      {"\"filename\": \"3 1\",\n    \"frame\": { \"x\": 0",
       "\"filename\": \"\\u001b]0;owned\\u0007\",\n    \"frame\": { \"x\": 9999",
       "frame \"\\x1b]0;owned\\x07\" lies outside"},
      {"\"filename\": \"3 1\",\n    \"frame\": { \"x\": 0",
       "\"filename\": \"\\u009b2J\",\n    \"frame\": { \"x\": 9999",
       "frame \"\\xc2\\x9b2J\" lies outside"},
  };
  for (const auto& c : cases) {
    std::string text(bytes.begin(), bytes.end());
    const std::size_t at = text.find(c.from);
    // Stops the test if the exported data no longer contains the fragment; replace would throw on
    // npos.
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, c.from.size(), c.to);
    WriteBytes("odd.json", std::vector<std::uint8_t>(text.begin(), text.end()));
    const CommandResult run =
        RunCommand({"import", "s.png", "--data", "odd.json", "--pack", "4.PAC"});
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find_first_of("\x1b\x07"), std::string::npos) << run.err;
    // U+009B is the byte pair C2 9B in UTF-8. The pair is searched for as a whole, since either
    // byte can also be part of another character.
    EXPECT_EQ(run.err.find("\xc2\x9b"), std::string::npos) << run.err;
    // A case that wrote the pack must not affect the next one. Removing a file that doesn't exist
    // is no error.
    fs::remove("4.PAC");
  }
}

TEST_F(NamesAndSizes, AFrameFilesThumbnailTakesTheStartUpPaletteOfItsOwnFolder) {
  // The two palettes must be easy to tell apart: one holds 10 throughout, the other counts 0 to 63
  // over and over, so entry 0 already differs.
  format::Palette here{};
  here.fill(10);
  format::Palette there{};
  for (std::size_t i = 0; i < there.size(); ++i) there[i] = static_cast<std::uint8_t>(i % 64);
  fs::create_directory("art");
  WriteBytes("ridaviz.pal", std::vector<std::uint8_t>(here.begin(), here.end()));
  WriteBytes("art/RIDAVIZ.PAL", std::vector<std::uint8_t>(there.begin(), there.end()));
  const format::Pack pack = SamplePack();
  WriteBytes("art/X.FME", interop::EncodeFme(pack.slots[0]));
  // The command runs in the folder with the wrong palette, and the right one lies beside the frame
  // file under an upper-case name. Taking the palette from the working folder would fail the loop
  // below.
  const CommandResult run = RunCommand({"export", "art/X.FME", "--thumbnail", "t.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  const png::IndexedImage image = ReadPng("t.png");
  ASSERT_EQ(image.palette.size(), 256u);
  for (std::size_t i = 0; i < 256; ++i) {
    // Compares the first level of each entry; entry 30, for example, expects 90 % 64 = 26 widened
    // to 8 bits.
    EXPECT_EQ(image.palette[i][0], interop::ToEightBit(there[3 * i])) << "entry " << i;
  }
}

TEST_F(NamesAndSizes, ADashIsRefusedAndNoFileNamedDashIsWritten) {
  // The dash stands in turn for an output, an input and a value joined with "=". a.png does not
  // exist, yet the dash is what must be reported, with the status of a usage error.
  const std::vector<std::vector<std::string>> cases = {
      {"export", "3.PAC", "--gif", "-"}, {"export", "3.PAC", "--thumbnail", "-"},
      {"export", "-", "--png", "out"},   {"import", "-", "--fme", "A.FME"},
      {"import", "a.png", "--fme", "-"}, {"palette", "-", "--to", "x.gpl"},
      {"palette", "3.PAC", "--to", "-"}, {"palette", "3.PAC", "--to=-"},
  };
  for (const auto& args : cases) {
    const CommandResult run = RunCommand(args);
    EXPECT_EQ(run.status, 2) << args[1] << " " << args.back();
    EXPECT_NE(run.err.find("standard input or output"), std::string::npos) << run.err;
  }
  // Neither a file named "-" nor the "out" folder may be left behind.
  EXPECT_EQ(ListDirectory("."), std::vector<std::string>{"3.PAC"});
  // After "--" it is a file's name.
  WriteBytes("-", format::EncodePack(SamplePack()));
  // The option comes before "--", because what follows it is no longer read as an option. x.gpl is
  // still free, as the earlier attempt to write it was refused.
  EXPECT_EQ(RunCommand({"palette", "--to", "x.gpl", "--", "-"}).status, 0);
}

}  // namespace
}  // namespace brixo::test
