// brixo palette, and the entry point, run in-process in a temporary directory.
#include <gtest/gtest.h>

#include <filesystem>

#include "interop/cli.h"
#include "interop/palette_formats.h"
#include "interop_fixtures.h"
#include "support/rig.h"

namespace brixo::test {
namespace {

// Each test gets a new object and so a new directory holding just GAME.PAL. dir_ is constructed
// before SetUp writes, so the relative name lands there.
class PaletteCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A raw palette file is the 768 six-bit levels as they stand, with no header.
    raw_.assign(palette_.begin(), palette_.end());
    WriteBytes("GAME.PAL", raw_);
  }
  TempDir dir_;
  format::Palette palette_ = SamplePack().palette;
  std::vector<std::uint8_t> raw_;
};

// The source is asked for as game.pal though the file is GAME.PAL, so this also covers finding
// names without regard to case. The target names do not give their format away (GIMP text goes
// into game.txt), which makes --format necessary and leaves the reader nothing but the content to
// go by.
TEST_F(PaletteCommandTest, EveryFormatToRawAndBackIsExact) {
  std::filesystem::create_directory("back");
  const struct {
    const char* format;
    const char* file;
  } cases[] = {
      {"jasc", "game.jasc"}, {"gpl", "game.txt"}, {"riff", "game.riff"}, {"pal", "copy.x"}};
  for (const auto& c : cases) {
    CommandResult run = RunCommand({"palette", "game.pal", "--to", c.file, "--format", c.format});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::uint8_t> converted = ReadBytes(c.file);
    // Told by content, not by name; the copy keeps the name a GIMP palette carries.
    run = RunCommand({"palette", c.file, "--to", "back/GAME.PAL", "--force"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes("back/GAME.PAL"), raw_) << c.format;
    // Converting the restored palette once more must give the same bytes as the first time.
    // --force is needed because "again" is left over from the round before.
    run =
        RunCommand({"palette", "back/GAME.PAL", "--to", "again", "--format", c.format, "--force"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes("again"), converted) << c.format;
  }
}

// No --format is given, so the target's extension decides: .gpl makes a GIMP palette and .PAL a
// raw one, in either letter case. The name in the GIMP file is the pack's file name without its
// extension.
TEST_F(PaletteCommandTest, PackPaletteAndTheFormatOfTheExtension) {
  WriteBytes("3.PAC", format::EncodePack(SamplePack()));
  ASSERT_EQ(RunCommand({"palette", "3.pac", "--to", "out.gpl"}).status, 0);
  const std::vector<std::uint8_t> gimp = ReadBytes("out.gpl");
  EXPECT_EQ(std::string(gimp.begin(), gimp.begin() + 21), "GIMP Palette\nName: 3\n");
  ASSERT_EQ(RunCommand({"palette", "out.gpl", "--to", "OUT.PAL"}).status, 0);
  EXPECT_EQ(ReadBytes("OUT.PAL"), raw_);
}

// Status 1 means that a file was refused, 2 that the command line was wrong. junk.pal has the size
// of a raw palette, but its bytes of 200 are above the highest level, 63. 5.PAC is refused as a
// target even with a valid --format.
TEST_F(PaletteCommandTest, RefusalsAndUsageErrors) {
  WriteBytes("junk.pal", std::vector<std::uint8_t>(768, 200));
  WriteBytes("TAKEN.PAL", {1});
  const struct {
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
      {{"palette", "junk.pal", "--to", "x.gpl"}, 1, "junk.pal: not a palette"},
      {{"palette", "none.pal", "--to", "x.gpl"}, 1, "none.pal: No such file"},
      {{"palette", "GAME.PAL", "--to", "taken.pal"}, 1, "TAKEN.PAL: the file exists"},
      {{"palette", "GAME.PAL", "--to", "x.act"}, 2, "--format"},
      {{"palette", "GAME.PAL", "--to", "x.pal", "--format", "act"}, 2, "not 'act'"},
      {{"palette", "GAME.PAL", "--to", "5.PAC", "--format", "pal"}, 2, "pack"},
      {{"palette", "GAME.PAL"}, 2, "--to FILE"},
      {{"palette", "--to", "x.gpl"}, 2, "SOURCE"},
  };
  for (const auto& c : cases) {
    const CommandResult run = RunCommand(c.args);
    EXPECT_EQ(run.status, c.status) << c.says;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  EXPECT_EQ(ReadBytes("TAKEN.PAL"), std::vector<std::uint8_t>{1});
  // After all eight refusals the directory holds what it held before: no target was made, not even
  // an empty one, and no temporary file is left.
  EXPECT_EQ(ListDirectory("."), (std::vector<std::string>{"GAME.PAL", "TAKEN.PAL", "junk.pal"}));
}

// Subcommands are matched with their letter case, so "Export" is not one. Running with no
// arguments is a usage error, while --help succeeds and prints to stdout, not stderr.
TEST(InteropEntry, KnowsItsSubcommandsOnly) {
  EXPECT_TRUE(IsInteropCommand("export"));
  EXPECT_TRUE(IsInteropCommand("import"));
  EXPECT_TRUE(IsInteropCommand("palette"));
  EXPECT_FALSE(IsInteropCommand("--headless"));
  EXPECT_FALSE(IsInteropCommand("Export"));
  EXPECT_EQ(RunCommand({}).status, 2);
  for (const char* command : {"export", "import", "palette"}) {
    const CommandResult help = RunCommand({command, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find(std::string("Usage: brixo ") + command), std::string::npos);
    EXPECT_NE(help.out.find("Exit status"), std::string::npos);
  }
}

}  // namespace
}  // namespace brixo::test
