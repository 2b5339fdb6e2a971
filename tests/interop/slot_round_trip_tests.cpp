// A pack with gaps between its used slots goes out through every export that
// names its frames' slots and comes back, with no --slot, byte for byte;
// sheets exported enlarged come back at their size.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "interop_fixtures.h"
#include "png/indexed_png.h"
#include "support/rig.h"

namespace brixo::test {
namespace {

// Slots 1, 4, 9, 17 and 32 in use, a frame of each shape the sample has
// and one in a corner; the sample's title and palette.
format::Pack GappedPack() {
  const format::Pack sample = SamplePack();
  format::Pack pack = sample;
  pack.slots = {};
  pack.slots[0] = sample.slots[0];
  pack.slots[3] = sample.slots[1];
  pack.slots[8] = sample.slots[4];
  pack.slots[16] = sample.slots[31];
  pack.slots[31] = FrameWith({{98, 0}, {97, 1}}, 200);
  return pack;
}

struct SlotTrip {
  std::string name;
  std::vector<std::string> out;  // export arguments after the source
  std::vector<std::string> in;   // import arguments before --pack
};

class SlotRoundTrip : public ::testing::TestWithParam<SlotTrip> {};

TEST_P(SlotRoundTrip, ComesBackByteForByte) {
  TempDir dir;
  const std::vector<std::uint8_t> pack = format::EncodePack(GappedPack());
  WriteBytes("14.PAC", pack);
  std::vector<std::string> out = {"export", "14.PAC"};
  out.insert(out.end(), GetParam().out.begin(), GetParam().out.end());
  const CommandResult exported = RunCommand(out);
  ASSERT_EQ(exported.status, 0) << exported.err;
  std::vector<std::string> in = {"import"};
  in.insert(in.end(), GetParam().in.begin(), GetParam().in.end());
  in.insert(in.end(), {"--pack", "15.PAC"});
  const CommandResult imported = RunCommand(in);
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_NE(imported.out.find("slots 1, 4, 9, 17 and 32"), std::string::npos) << imported.out;
  EXPECT_EQ(ReadBytes("15.PAC"), pack);
}

INSTANTIATE_TEST_SUITE_P(
    Exports, SlotRoundTrip,
    ::testing::Values(SlotTrip{"CroppedSheet",
                               {"--sheet", "s.png", "--data", "s.json", "--crop"},
                               {"s.png", "--data", "s.json"}},
                      SlotTrip{"WholeSheetInRows",
                               {"--sheet", "s.png", "--data", "s.json", "--sheet-type", "rows"},
                               {"s.png", "--data", "s.json"}},
                      SlotTrip{"CroppedSheetTwiceAsLarge",
                               {"--sheet", "s.png", "--data", "s.json", "--crop", "--scale", "2"},
                               {"s.png", "--data", "s.json"}},
                      SlotTrip{"WholeSheetThreeTimesAsLarge",
                               {"--sheet", "s.png", "--data", "s.json", "--scale", "3",
                                "--sheet-type", "columns"},
                               {"s.png", "--data", "s.json"}},
                      SlotTrip{"FolderOfPngs", {"--png", "dir"}, {"dir"}},
                      SlotTrip{"FolderOfCroppedPngs", {"--png", "dir", "--crop"}, {"dir"}},
                      SlotTrip{
                          "ListOfCroppedPngs",
                          {"--png", "dir", "--crop"},
                          {"dir/17.png", "dir/1.png", "dir/32.png", "dir/4.png", "dir/9.png"}}),
    [](const ::testing::TestParamInfo<SlotTrip>& param) { return param.param.name; });

// An explicit --slot still fills consecutive slots, and a sheet of another
// tool (no meta.app "brixo") needs one.
TEST(SlotRoundTripRules, ExplicitSlotsAndOtherToolsFillConsecutiveSlots) {
  TempDir dir;
  WriteBytes("14.PAC", format::EncodePack(GappedPack()));
  ASSERT_EQ(RunCommand({"export", "14.PAC", "--sheet", "s.png", "--data", "s.json"}).status, 0);
  CommandResult run =
      RunCommand({"import", "s.png", "--data", "s.json", "--pack", "15.PAC", "--slot", "2"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("slots 2 to 6"), std::string::npos) << run.out;

  const std::vector<std::uint8_t> json = ReadBytes("s.json");
  std::string text(json.begin(), json.end());
  text.replace(text.find("\"brixo\""), 7, "\"Aseprite\"");
  WriteBytes("other.json", std::vector<std::uint8_t>(text.begin(), text.end()));
  run = RunCommand({"import", "s.png", "--data", "other.json", "--pack", "16.PAC"});
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find("--pack needs --slot N"), std::string::npos) << run.err;
}

// A sheet enlarged twice whose blocks are not all of one colour cannot be
// made smaller, and says why.
TEST(SlotRoundTripRules, AnEnlargedSheetWithABrokenBlockIsRefused) {
  TempDir dir;
  WriteBytes("14.PAC", format::EncodePack(GappedPack()));
  ASSERT_EQ(RunCommand({"export", "14.PAC", "--sheet", "s.png", "--data", "s.json", "--scale", "2"})
                .status,
            0);
  png::IndexedImage sheet = ReadPng("s.png");
  sheet.pixels[1] = static_cast<std::uint8_t>(sheet.pixels[0] + 1);  // the first block, broken
  std::string error;
  const auto bytes = png::EncodeIndexedPng(sheet, std::nullopt, &error);
  ASSERT_TRUE(bytes) << error;
  WriteBytes("s.png", *bytes);
  const CommandResult run = RunCommand({"import", "s.png", "--data", "s.json", "--pack", "15.PAC"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("is not made of whole 2 x 2 blocks of one colour (the block at (0, 0)"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(std::filesystem::exists("15.PAC"));
}

}  // namespace
}  // namespace brixo::test
