// The subcommands reached through the editor's executable.
#include <gtest/gtest.h>

#include <filesystem>

#include "interop_fixtures.h"
#include "support/rig.h"

namespace brixo::test {
namespace {

// Runs the built program as a user would from a shell and judges it by exit status, by its
// messages and by the files it leaves. Each test makes its own TempDir, writes inputs there by
// relative name and hands the same folder to RunBrixo, so both sides must agree on the working
// directory. One test carries a pack through export, import and palette, one reads the help, and
// one compares screenshots byte for byte to tell which pack the editor loaded.
TEST(InteropExecutable, RunsTheSubcommandsBesideTheEditor) {
  TempDir dir;
  WriteBytes("3.PAC", format::EncodePack(SamplePack()));
  std::string out;
  std::string err;
  EXPECT_EQ(RunBrixo(dir.path(), "export 3.pac --png out", &out, &err), 0) << err;
  EXPECT_EQ(ListDirectory("out"), (std::vector<std::string>{"1.png", "2.png", "32.png", "5.png"}));
  // 4.PAC does not exist yet: this import creates it, and the palette export below needs it, so
  // the order matters.
  EXPECT_EQ(RunBrixo(dir.path(), "import out/5.png --pack 4.PAC --slot 5", &out, &err), 0) << err;
  EXPECT_EQ(RunBrixo(dir.path(), "palette 4.PAC --to game.gpl", &out, &err), 0) << err;
  EXPECT_EQ(RunBrixo(dir.path(), "palette 4.PAC", &out, &err), 2);
  EXPECT_NE(err.find("brixo palette --help"), std::string::npos) << err;
  EXPECT_EQ(RunBrixo(dir.path(), "import --help", &out, &err), 0);
  EXPECT_NE(out.find("Usage: brixo import"), std::string::npos) << out;
}

TEST(InteropExecutable, HelpNamesTheSubcommands) {
  TempDir dir;
  std::string out;
  std::string err;
  ASSERT_EQ(RunBrixo(dir.path(), "--help", &out, &err), 0) << err;
  for (const char* word : {"brixo export", "brixo import", "brixo palette", "FOLDER/N.PAC"}) {
    EXPECT_NE(out.find(word), std::string::npos) << word << "\n" << out;
  }
}

// The editor started on a folder or a pack: a shot of its first screen, taken
// in the folder it works in.
TEST(InteropExecutable, OpensAFolderOrAPackInsteadOfTheCurrentDirectory) {
  TempDir dir;
  format::Pack three = SamplePack();
  three.title = "THREE            ";
  format::Pack seven = SamplePack();
  seven.title = "SEVEN            ";
  // Gives slot 1 another picture than in 3.PAC, so the two packs differ on screen by more than
  // their titles.
  seven.slots[0] = seven.slots[1];
  std::filesystem::create_directories("both");
  std::filesystem::create_directories("only7");
  WriteBytes("both/3.PAC", format::EncodePack(three));
  WriteBytes("both/7.PAC", format::EncodePack(seven));
  WriteBytes("only7/7.PAC", format::EncodePack(seven));
  // The move is taken on the main loop's first pass, so the shot shows the editor.
  const std::string script = "move 300 300\nshot a.png\n";
  WriteBytes("s.script", std::vector<std::uint8_t>(script.begin(), script.end()));
  std::string out;
  std::string err;
  const std::string run = "--headless --script s.script ";
  ASSERT_EQ(RunBrixo(dir.path(), run + "both/7.PAC", &out, &err), 0) << err;
  // Read before the run on the folder both, which writes its own shot over both/a.png.
  const std::vector<std::uint8_t> pack_shot = ReadBytes("both/a.png");
  ASSERT_EQ(RunBrixo(dir.path(), run + "only7", &out, &err), 0) << err;
  EXPECT_EQ(ReadBytes("only7/a.png"), pack_shot)
      << "7.PAC is loaded and File Num stands on 7, as when it is the only pack";
  ASSERT_EQ(RunBrixo(dir.path(), run + "both", &out, &err), 0) << err;
  EXPECT_NE(ReadBytes("both/a.png"), pack_shot) << "a folder alone: the lowest pack, 3.PAC";

  EXPECT_EQ(RunBrixo(dir.path(), run + "both/9.PAC", &out, &err), 2);
  EXPECT_NE(err.find("both/9.PAC: no such file"), std::string::npos) << err;
  // s.script exists, so this refusal is about the kind of file, not a missing one.
  EXPECT_EQ(RunBrixo(dir.path(), run + "s.script", &out, &err), 2);
  EXPECT_NE(err.find("s.script: not a folder, a pack"), std::string::npos) << err;
}

}  // namespace
}  // namespace brixo::test
