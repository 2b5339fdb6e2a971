// brixo import of files other tools wrote (committed fixtures made once with
// Pillow, see fixtures/make_fixtures.py), run in-process in a temporary
// directory.
#include <gtest/gtest.h>

#include <filesystem>

#include "interop/palette_formats.h"
#include "interop_fixtures.h"
#include "support/rig.h"

namespace brixo::test {
namespace {

using format::Frame;
using format::Pack;
using format::Palette;

// The rule every fixture picture follows (the same as make_fixtures.py).
int Entry(int x, int y, int f) { return (x * 7 + y * 3 + f * 11) % 200 + 1; }
// Marks the see-through pixels, one in five along a row. In a 12 x 10 frame 0 that is 12 in every
// five rows, 24 in all, which leaves the 96 coloured pixels the last test counts.
bool Clear(int x, int y, int f) { return (x + 2 * y + f) % 5 == 0; }

std::string Fixture(const std::string& name) { return std::string(BRIXO_FIXTURES) + "/" + name; }

// The copy is as long as the file, so fixture.pal must not hold more than the palette's 768 bytes.
format::Palette FixturePalette() {
  const std::vector<std::uint8_t> bytes = ReadBytes(Fixture("fixture.pal"));
  format::Palette palette{};
  std::copy(bytes.begin(), bytes.end(), palette.begin());
  return palette;
}

// Frame f of the rule, w x h at (left, top); see-through pixels as `clear`.
format::Frame RuleFrame(int w, int h, int f, int left = 0, int top = 0, std::uint8_t clear = 0) {
  format::Frame frame;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Entry's range is 1 to 200, so neither 0 nor the 250 used as clear can be mistaken for a
      // coloured pixel.
      frame.set(left + x, top + y,
                Clear(x, y, f) ? clear : static_cast<std::uint8_t>(Entry(x, y, f)));
    }
  }
  return frame;
}

// Reads a pack back for comparison. A failure is recorded and an empty pack returned, so the
// calling test goes on with that instead of stopping.
format::Pack ReadPack(const std::string& name) {
  std::string error;
  std::optional<interop::PackReading> reading = interop::DecodePack(ReadBytes(name), &error);
  EXPECT_TRUE(reading) << name << ": " << error;
  return reading ? reading->pack : format::Pack{};
}

// A pack with the fixture palette and slot 1 used, written by the project's writer.
format::Pack TargetPack() {
  format::Pack pack;
  pack.title = "TARGET           ";
  pack.palette = FixturePalette();
  // One used slot gives the tests something to protect: an import elsewhere must leave it alone,
  // and one starting at slot 1 must be refused.
  pack.slots[0] = FrameWith({{1, 1}}, 3);
  return pack;
}

class FixtureImport : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(FixtureImport, RgbaPngIsMatchedByColourAndSeeThroughBecomesTheChosenIndex) {
  CommandResult run = RunCommand({"import", Fixture("rgba.png"), "--pack", "20.PAC", "--slot", "3",
                                  "--palette", Fixture("fixture.pal")});
  ASSERT_EQ(run.status, 0) << run.err;
  format::Pack pack = ReadPack("20.PAC");
  EXPECT_EQ(pack.slots[2], RuleFrame(12, 10, 0));
  EXPECT_EQ(pack.palette, FixturePalette()) << "a new pack takes the named palette";

  WriteBytes("4.PAC", format::EncodePack(TargetPack()));
  run = RunCommand({"import", Fixture("rgba.png"), "--fme", "A.FME", "--palette",
                    Fixture("fixture.pal"), "--transparent", "250"});
  ASSERT_EQ(run.status, 0) << run.err;
  // No --palette here, so colours can be matched only against the palette already in 4.PAC;
  // writing slot 2 must leave slot 1 and the title as they were.
  run = RunCommand(
      {"import", Fixture("rgba.png"), "--pack", "4.PAC", "--slot", "2", "--transparent", "250"});
  ASSERT_EQ(run.status, 0) << run.err;
  pack = ReadPack("4.PAC");
  EXPECT_EQ(pack.slots[1], RuleFrame(12, 10, 0, 0, 0, 250)) << "the pack's own palette matched";
  EXPECT_EQ(pack.slots[0], TargetPack().slots[0]);
  EXPECT_EQ(pack.title, TargetPack().title);
}

TEST_F(FixtureImport, ReorderedIndexedPngIsMappedByColourUnlessIndicesAreKept) {
  WriteBytes("4.PAC", format::EncodePack(TargetPack()));
  CommandResult run =
      RunCommand({"import", Fixture("reordered.png"), "--pack", "4.PAC", "--slot", "2"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("matched by colour"), std::string::npos) << run.err;
  EXPECT_EQ(ReadPack("4.PAC").slots[1], RuleFrame(9, 7, 1));

  run = RunCommand(
      {"import", Fixture("reordered.png"), "--pack", "4.PAC", "--slot", "3", "--keep-indices"});
  ASSERT_EQ(run.status, 0) << run.err;
  const format::Frame kept = ReadPack("4.PAC").slots[2];
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 9; ++x) {
      // The fixture stores the colour of entry n at index 255 - n. At (0, 0) the rule gives entry
      // 12, so the kept index is 243, where matching by colour gave 12. See-through pixels become
      // 0 either way.
      EXPECT_EQ(kept.at(x, y), Clear(x, y, 1) ? 0 : 255 - Entry(x, y, 1)) << x << "," << y;
    }
  }
}

TEST_F(FixtureImport, AnimatedGifFillsSlotsInOrderAndTooManyFramesWriteNothing) {
  WriteBytes("4.PAC", format::EncodePack(TargetPack()));
  // Three frames from slot 30 fill 30, 31 and 32, the last slot there is.
  CommandResult run =
      RunCommand({"import", Fixture("anim.gif"), "--pack", "4.PAC", "--slot", "30"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("delays (10 to 20 hundredths of a second) are not kept"),
            std::string::npos)
      << run.err;
  const format::Pack pack = ReadPack("4.PAC");
  for (int f = 0; f < 3; ++f) {
    EXPECT_EQ(pack.slots[static_cast<std::size_t>(29 + f)], RuleFrame(20, 16, f)) << "frame " << f;
  }
  const std::vector<std::uint8_t> before = ReadBytes("4.PAC");
  // --force lifts the refusal of used slots, as 31 and 32 are by now, so the lack of room is the
  // one reason left. The pack must not be half written.
  run = RunCommand({"import", Fixture("anim.gif"), "--pack", "4.PAC", "--slot", "31", "--force"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("anim.gif: 3 frames do not fit the 2 slots from slot 31"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(ReadBytes("4.PAC"), before);
  run = RunCommand({"import", Fixture("anim.gif"), "--pack", "4.PAC", "--slot", "1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("slot 1 is in use"), std::string::npos) << run.err;
  EXPECT_EQ(ReadBytes("4.PAC"), before);
}

TEST_F(FixtureImport, JsonHashSheetPutsEachFrameAtItsPlaceAndGivesANewPackItsTitle) {
  const CommandResult run =
      RunCommand({"import", Fixture("sheet.png"), "--data", Fixture("sheet.json"), "--pack",
                  "21.PAC", "--slot", "5", "--palette", Fixture("fixture.pal")});
  ASSERT_EQ(run.status, 0) << run.err;
  const format::Pack pack = ReadPack("21.PAC");
  EXPECT_EQ(pack.title, "WALKER           ");
  // Each frame lands at its offset within the 99 x 99 picture, not at the top left corner; the
  // third, 8 rows from row 91, ends on the last row, 98.
  EXPECT_EQ(pack.slots[4], RuleFrame(5, 4, 0, 10, 20));
  EXPECT_EQ(pack.slots[5], RuleFrame(6, 3, 1, 70, 1));
  EXPECT_EQ(pack.slots[6], RuleFrame(4, 8, 2, 0, 91));
}

TEST_F(FixtureImport, ColoursThePaletteLacksAreRefusedOrMovedToTheNearest) {
  format::Pack grey = TargetPack();
  // Entry n is the grey of level n % 64, so each grey appears four times over the 256 entries.
  for (std::size_t i = 0; i < 768; ++i) grey.palette[i] = static_cast<std::uint8_t>(i / 3 % 64);
  WriteBytes("4.PAC", format::EncodePack(grey));
  const std::vector<std::uint8_t> before = ReadBytes("4.PAC");
  CommandResult run = RunCommand({"import", Fixture("rgba.png"), "--pack", "4.PAC", "--slot", "2"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("rgba.png: 96 pixels have colours the palette lacks: #2000a2 at (1, 0), "
                         "#3c002c at (2, 0)"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(ReadBytes("4.PAC"), before);

  run = RunCommand({"import", Fixture("rgba.png"), "--pack", "4.PAC", "--slot", "2", "--nearest"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("96 pixels took the nearest entry, by the least squared distance in "
                         "8-bit red, green and blue"),
            std::string::npos)
      << run.err;
  // (0, 0) is see-through; (1, 0) is #2000a2, whose nearest grey is the mean
  // 64.7 of its levels: 6-bit level 16, 8-bit 65.
  const format::Frame frame = ReadPack("4.PAC").slots[1];
  EXPECT_EQ(frame.at(0, 0), 0);
  // Compares the level, not the index, since entries 16, 80, 144 and 208 are the same grey. Level
  // 16 expands to 64 | 1 = 65, against 60 for level 15 and 69 for level 17.
  EXPECT_EQ(interop::ToEightBit(grey.palette[3 * frame.at(1, 0)]), 65);
}

}  // namespace
}  // namespace brixo::test
