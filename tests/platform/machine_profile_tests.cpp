// The --machine list: keys, values, repeated faults and the errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine_profile.h"

namespace brixo::platform {
namespace {

// A failed parse is recorded with the list and its error text, and the default profile is
// returned, so the calling test goes on without reading an empty optional.
MachineProfile Parse(std::string_view list) {
  std::string error;
  const auto p = ParseMachineProfile(list, &error);
  EXPECT_TRUE(p.has_value()) << list << ": " << error;
  return p.value_or(MachineProfile{});
}

TEST(MachineProfile, DefaultsPassEveryCheck) {
  const MachineProfile p = Parse("");
  EXPECT_EQ(p.card, 7);
  EXPECT_EQ(p.cpu, 586);
  EXPECT_EQ(p.vram_kb, 1024);
  EXPECT_TRUE(p.xms_driver);
  EXPECT_EQ(p.xms_kb, 15360);
  EXPECT_EQ(p.LargestBlockKb(), 15360);
  EXPECT_EQ(p.buttons, 3);
  EXPECT_EQ(p.mouse_type, 4);
  EXPECT_EQ(p.mouse_major, 8);
  EXPECT_EQ(p.mouse_minor, 20);
  // An unset disk size is an empty optional, which keeps it distinct from a given size of 0.
  EXPECT_FALSE(p.disk_bytes.has_value());
  EXPECT_TRUE(p.xms_faults.empty());
}

// Each value in the list differs from its default, so a key that was parsed but not stored would
// fail here.
TEST(MachineProfile, EveryKeyOverrides) {
  const MachineProfile p = Parse(
      "card=21,cpu=286,vram=255,xmsdriver=0,xms=2000,xmsblock=0,buttons=2,mousetype=7,"
      "mousever=7.5,disk=1999999,xmsfail=3:162,xmsfail=40:167");
  EXPECT_EQ(p.card, 21);
  EXPECT_EQ(p.cpu, 286);
  EXPECT_EQ(p.vram_kb, 255);
  EXPECT_FALSE(p.xms_driver);
  EXPECT_EQ(p.xms_kb, 2000);
  // A given block of 0 counts as given: the answer is 0 and does not fall back to the 2000 of xms.
  EXPECT_EQ(p.LargestBlockKb(), 0);
  EXPECT_EQ(p.buttons, 2);
  EXPECT_EQ(p.mouse_type, 7);
  EXPECT_EQ(p.mouse_major, 7);
  EXPECT_EQ(p.mouse_minor, 5);
  EXPECT_EQ(p.disk_bytes, std::optional<std::uint64_t>(1999999));
  // A repeated xmsfail adds an entry in list order instead of replacing the first. The assertion
  // stops the test before the indexing below could run past the end.
  ASSERT_EQ(p.xms_faults.size(), 2u);
  EXPECT_EQ(p.xms_faults[0].call, 3);
  EXPECT_EQ(p.xms_faults[0].code, 162);
  EXPECT_EQ(p.xms_faults[1].call, 40);
  EXPECT_EQ(p.xms_faults[1].code, 167);
  // xmsblock follows xms unless given.
  EXPECT_EQ(Parse("xms=3072").LargestBlockKb(), 3072);
  // This is the largest unsigned 64-bit value, so parsing through a signed type would not hold it.
  EXPECT_EQ(Parse("disk=18446744073709551615").disk_bytes, 18446744073709551615ULL);
}

// Numbers must fill the whole value, so 48x and 1e3 fail. In xmsfail the call starts at 1 and the
// code must lie in 1 to 255. An empty item between or after commas is an error, although a wholly
// empty list is accepted.
TEST(MachineProfile, BadItemsAreRejectedWithTheirName) {
  const std::vector<std::string> bad = {
      "colour=3",
      "cpu",
      "cpu=",
      "cpu=48x",
      "cpu=4 86",
      "vram=1e3",
      "xmsdriver=2",
      "xms=-1",
      "mousever=8",
      "mousever=8.x",
      "mousever=-8.2",
      "disk=-5",
      "xmsfail=3",
      "xmsfail=0:162",
      "xmsfail=3:0",
      "xmsfail=3:256",
      "cpu=586,,card=7",
      "card=99999999999",
      "cpu=586,",
      "=5",
  };
  for (const std::string& list : bad) {
    std::string error;
    EXPECT_FALSE(ParseMachineProfile(list, &error).has_value()) << list;
    EXPECT_FALSE(error.empty()) << list;
  }
  std::string error;
  // The valid first item makes the parser get past a good entry before it meets the fault it has
  // to name.
  ParseMachineProfile("cpu=586,colour=3", &error);
  EXPECT_NE(error.find("colour=3"), std::string::npos) << error;
  EXPECT_NE(error.find("unknown key"), std::string::npos) << error;
}

}  // namespace
}  // namespace brixo::platform
