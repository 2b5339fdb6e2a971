// The subcommands reached through the editor's executable.
#include <gtest/gtest.h>

#include <filesystem>

#include "interop_fixtures.h"
#include "support/rig.h"

namespace brixo::test {
namespace {

TEST(InteropExecutable, RunsTheSubcommandsBesideTheEditor) {
  TempDir dir;
  WriteBytes("3.PAC", interop::EncodePack(SamplePack()));
  std::string out;
  std::string err;
  EXPECT_EQ(RunBrixo(dir.path(), "export 3.pac --png out", &out, &err), 0) << err;
  EXPECT_EQ(ListDirectory("out"), (std::vector<std::string>{"1.png", "2.png", "32.png", "5.png"}));
  EXPECT_EQ(RunBrixo(dir.path(), "import out/5.png --pack 4.PAC --slot 5", &out, &err), 0) << err;
  EXPECT_EQ(RunBrixo(dir.path(), "palette 4.PAC --to game.gpl", &out, &err), 0) << err;
  EXPECT_EQ(RunBrixo(dir.path(), "palette 4.PAC", &out, &err), 2);
  EXPECT_NE(err.find("brixo palette --help"), std::string::npos) << err;
  EXPECT_EQ(RunBrixo(dir.path(), "import --help", &out, &err), 0);
  EXPECT_NE(out.find("Usage: brixo import"), std::string::npos) << out;
}

}  // namespace
}  // namespace brixo::test
