// The converters replace files by the editor's rules: through a link they
// replace the link's target and keep the link, the new file keeps the old
// one's mode and group, and a file without write permission is refused with
// exit status 1 and a message.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "interop/pack_reading.h"
#include "interop_fixtures.h"
#include "support/rig.h"

namespace brixo::test {
namespace {

// A command that replaces `target`; the folder holds GAME.PAL, 3.PAC and
// 1.png (slot 1 of 3.PAC) beforehand.
struct Command {
  const char* what;
  std::vector<std::string> args;
  std::string target;
};

const Command kCommands[] = {
    {"palette --to --force", {"palette", "GAME.PAL", "--to", "OUT.PAL", "--force"}, "OUT.PAL"},
    {"export --sheet --force", {"export", "3.PAC", "--sheet", "OUT.png", "--force"}, "OUT.png"},
    {"import --pack", {"import", "png/1.png", "--pack", "3.PAC", "--slot", "7"}, "3.PAC"},
};

class ReplaceRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const format::Pack pack = SamplePack();
    WriteBytes("GAME.PAL", std::vector<std::uint8_t>(pack.palette.begin(), pack.palette.end()));
    WriteBytes("3.PAC", format::EncodePack(pack));
    ASSERT_EQ(RunCommand({"export", "3.PAC", "--png", "png"}).status, 0);
  }
  // The file the command is to replace, made (or moved) to hold `old`.
  static void Prepare(const Command& c, const std::vector<std::uint8_t>& old) {
    if (c.target != "3.PAC") WriteBytes(c.target, old);
  }
  TempDir dir_;
};

TEST_F(ReplaceRulesTest, ThroughALinkTheTargetIsReplacedAndTheLinkKept) {
  std::filesystem::create_directory("elsewhere");
  for (const Command& c : kCommands) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint8_t> old =
        c.target == "3.PAC" ? ReadBytes("3.PAC") : std::vector<std::uint8_t>{1, 2, 3};
    WriteBytes("elsewhere/real", old);
    std::filesystem::remove(c.target);
    std::filesystem::create_symlink("elsewhere/real", c.target);
    const CommandResult run = RunCommand(c.args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::is_symlink(c.target));
    EXPECT_EQ(std::filesystem::read_symlink(c.target), "elsewhere/real");
    EXPECT_NE(ReadBytes("elsewhere/real"), old);
    EXPECT_EQ(ListDirectory("elsewhere"), std::vector<std::string>{"real"}) << "no temporary";
    std::filesystem::remove(c.target);
    WriteBytes("3.PAC", format::EncodePack(SamplePack()));
  }
}

TEST_F(ReplaceRulesTest, ModeAndGroupAreKeptAndReadOnlyFilesRefused) {
  constexpr gid_t kGroup = 4242;
  for (const Command& c : kCommands) {
    for (const mode_t mode : {0600, 0640, 0444, 0400}) {
      SCOPED_TRACE(std::string(c.what) + " mode " + std::to_string(mode));
      WriteBytes("3.PAC", format::EncodePack(SamplePack()));
      Prepare(c, {1, 2, 3});
      const std::vector<std::uint8_t> old = ReadBytes(c.target);
      ASSERT_EQ(::chmod(c.target.c_str(), mode), 0);
      const bool group_set = ::chown(c.target.c_str(), static_cast<uid_t>(-1), kGroup) == 0;
      const bool read_only = (mode & 0222) == 0;
      const CommandResult run = RunCommand(c.args);
      struct stat st {};
      ASSERT_EQ(::stat(c.target.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, mode);
      if (group_set) {
        EXPECT_EQ(st.st_gid, kGroup);
      }
      if (read_only) {
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.target), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("read-only"), std::string::npos) << run.err;
        EXPECT_EQ(ReadBytes(c.target), old);
      } else {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(ReadBytes(c.target), old);
      }
      ::chmod(c.target.c_str(), 0644);
      std::filesystem::remove(c.target);
    }
  }
}

}  // namespace
}  // namespace brixo::test
