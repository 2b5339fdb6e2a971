// The demo pack in the repository is the one its script paints, and it loads.
#include <gtest/gtest.h>

#include <filesystem>

#include "files/files_rig.h"
#include "files/pac_file.h"

namespace brixo {
namespace {

const std::string kDemo = std::string(BRIXO_SOURCE_DIR) + "/demo";

// The script runs in an empty temporary directory, so the 1.PAC read back there is the one just
// painted. The exit status is checked first to show the program's error output on failure.
TEST(DemoPack, ScriptPaintsTheKeptPack) {
  test::TempDir dir;
  std::string out, err;
  const int status = test::RunBrixo(
      dir.path(), "--headless --script '" + kDemo + "/make_demo.script'", &out, &err);
  ASSERT_EQ(status, 0) << err;
  const std::string painted = dir.Read("1.PAC");
  ASSERT_FALSE(painted.empty());
  // The kept pack is copied so that both sides are read through TempDir in the same way.
  test::TempDir kept_dir;
  std::filesystem::copy_file(kDemo + "/1.PAC", kept_dir.path() + "/1.PAC");
  EXPECT_EQ(painted, kept_dir.Read("1.PAC")) << "demo/1.PAC is out of date: run demo/make_demo.sh";
}

TEST(DemoPack, LoadsWithItsTitleAndSixFrames) {
  test::FilesRig r;
  std::filesystem::copy_file(kDemo + "/1.PAC", r.dir.path() + "/1.PAC");
  r.ed().files.FileNumber = 1;
  r.ed().files.FoundPacNumber = 1;
  ReadPacFile(r.ed());
  EXPECT_EQ(r.ed().files.PacTitle, "BOUNCING BALL    ");
  EXPECT_EQ(r.ed().store.FrameCount, 6);
  for (int slot = 1; slot <= 6; ++slot) EXPECT_EQ(r.ed().store.FrameInfo[slot].InUse, 1) << slot;
  // No message: it would wait for a click the script does not hold.
}

}  // namespace
}  // namespace brixo
