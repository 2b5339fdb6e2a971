// The file faults that the whole-run checks rely on: where killwrite kills,
// which file vanish removes, what rodir refuses, and how the test build
// takes them out of its machine list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/machine_profile.h"
#include "reliability/fault_hooks.h"
#include "support/rig.h"

namespace brixo::test {
namespace {

using platform::Dos;
using platform::DosFile;
using platform::MachineProfile;

FaultPlan Plan(std::string list) {
  std::string error;
  const auto plan = TakeFaultPlan(list, &error);
  EXPECT_TRUE(plan.has_value()) << error;
  EXPECT_EQ(list, "") << "every item is a fault's";
  return plan.value_or(FaultPlan{});
}

// The file services of the default machine with `plan`'s faults installed.
struct FaultyDos {
  explicit FaultyDos(const FaultPlan& plan) : hooks(plan) { dos.InstallFaults(hooks); }
  MachineProfile profile;
  FaultHooks hooks;
  Dos dos{profile};
};

// A save in small, as the editor's writers make it: 3 bytes then 7 bytes
// into the replacement of the file "A", its sync, its close and its commit.
void SaveInSmall(const Dos& dos) {
  const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  fileio::Failure why;
  platform::DosReplacement replacement = dos.BeginReplace("A", &why);
  DosFile& file = replacement.file;
  file.WriteAt(0, std::span(bytes).first(3));
  file.WriteAt(3, std::span(bytes).subspan(3));
  file.Sync();
  file.Close();
  dos.Commit(replacement, &why);
}

// The content of the one file beside "A" in the current folder (the
// replacement's temporary file), "-" when there is none.
std::string Temporary(const test::TempDir& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (name != "A") return dir.Read(name);
  }
  return "-";
}

TEST(FaultHooks, KillWriteKillsWhenTheNthUnitIsDone) {
  // Forked where it stands, so the child writes into this test's folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string all(reinterpret_cast<const char*>("\1\2\3\4\5\6\7\10\11\12"), 10);
  struct Case {
    int units;
    std::string temporary;  // content of the temporary file afterwards ("-" when missing)
    std::string replaced;   // content of A afterwards ("-" when missing)
  };
  const Case cases[] = {
      {0, "", "-"},                // at the first write, before any byte
      {2, all.substr(0, 2), "-"},  // inside the first write
      {3, all.substr(0, 3), "-"},  // right after it
      {7, all.substr(0, 7), "-"},  // inside the second
      {10, all, "-"},              // after the last byte: before the sync
      {11, all, "-"},              // after the sync
      {12, all, "-"},              // after the close
      {13, "-", all},              // after the replace
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.units);
    test::TempDir dir;
    const FaultPlan plan = Plan("killwrite=" + std::to_string(c.units));
    EXPECT_EXIT(
        {
          const FaultyDos faulty(plan);
          SaveInSmall(faulty.dos);
          std::exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(Temporary(dir), c.temporary);
    EXPECT_EQ(access("A", F_OK) == 0 ? dir.Read("A") : "-", c.replaced);
  }
  // Beyond the last unit nothing happens.
  test::TempDir dir;
  const FaultPlan plan = Plan("killwrite=14");
  EXPECT_EXIT(
      {
        const FaultyDos faulty(plan);
        SaveInSmall(faulty.dos);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(dir.Read("A"), all);
}

TEST(FaultHooks, VanishDeletesTheLastFileFoundRightBeforeTheNthOpen) {
  test::TempDir dir;
  dir.Write("first.fme", "1");
  dir.Write("SECOND.PAL", "2");
  FaultyDos faulty(Plan("vanish=2"));
  const Dos& dos = faulty.dos;
  ASSERT_TRUE(dos.FileExists("FIRST.FME"));
  EXPECT_TRUE(dos.OpenForReading("FIRST.FME").is_open());  // open 1
  ASSERT_TRUE(dos.FileExists("second.pal"));
  EXPECT_FALSE(dos.OpenForReading("second.pal").is_open());  // open 2: gone just before
  EXPECT_FALSE(dos.FileExists("second.pal"));
  EXPECT_TRUE(dos.FileExists("first.fme"));
  EXPECT_TRUE(dos.OpenForReading("first.fme").is_open());  // open 3: no more faults
}

TEST(FaultHooks, ReadOnlyFolderRefusesEveryChangeButReads) {
  test::TempDir dir;
  dir.Write("OLD.FME", "old");
  FaultyDos faulty(Plan("rodir=1"));
  const Dos& dos = faulty.dos;
  EXPECT_TRUE(dos.OpenForReading("old.fme").is_open());
  errno = 0;
  EXPECT_FALSE(dos.Open("old.fme", false).is_open());
  EXPECT_EQ(errno, EROFS);
  EXPECT_FALSE(dos.Open("NEW.FME", true).is_open());
  fileio::Failure why;
  EXPECT_FALSE(dos.BeginReplace("OLD.FME", &why).is_open());
  EXPECT_FALSE(dos.BeginReplace("NEW.TMP", &why).is_open());
  EXPECT_EQ(dir.Read("OLD.FME"), "old");
  EXPECT_FALSE(dos.FileExists("NEW.FME"));
  EXPECT_FALSE(dos.FileExists("NEW.TMP"));
  EXPECT_FALSE(dos.FileExists("MOVED.FME"));
}

// The test build takes the fault items out of its machine list and leaves
// the rest, in order, to the machine profile; the profile itself, as the
// shipped editor reads it, knows none of them.
TEST(FaultHooks, MachineListItemsAndTheirBadValues) {
  std::string list = "disk=5,killwrite=0,cpu=386,vanish=3,rodir=1,xmsfail=2:160";
  std::string error;
  const auto plan = TakeFaultPlan(list, &error);
  ASSERT_TRUE(plan.has_value()) << error;
  EXPECT_EQ(plan->kill_after_units, std::optional<std::int64_t>(0));
  EXPECT_EQ(plan->vanish_open, std::optional<long>(3));
  EXPECT_TRUE(plan->read_only_dir);
  EXPECT_EQ(list, "disk=5,cpu=386,xmsfail=2:160");
  const FaultPlan none = Plan("");
  EXPECT_FALSE(none.kill_after_units.has_value());
  EXPECT_FALSE(none.vanish_open.has_value());
  EXPECT_FALSE(none.read_only_dir);
  for (const char* bad : {"killwrite=-1", "killwrite=x", "vanish=0", "vanish=", "rodir=2"}) {
    std::string bad_list = std::string("disk=5,") + bad;
    EXPECT_FALSE(TakeFaultPlan(bad_list, &error).has_value()) << bad;
    EXPECT_NE(error.find(std::string("item \"") + bad + "\""), std::string::npos) << error;
  }
  for (const char* key : {"killwrite=1", "vanish=1", "rodir=1"}) {
    EXPECT_FALSE(platform::ParseMachineProfile(key, &error).has_value()) << key;
    EXPECT_NE(error.find("unknown key"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace brixo::test
