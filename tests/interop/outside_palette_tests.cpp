// Palettes as GIMP ships them and as other editors save them (committed
// fixtures, see fixtures/outside/make_outside_fixtures.sh), through brixo
// palette and brixo import, run in-process in a temporary directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interop/fme_model.h"
#include "interop/palette_formats.h"
#include "interop_fixtures.h"
#include "support/rig.h"

namespace brixo::test {
namespace {

std::string Outside(const std::string& name) {
  return std::string(BRIXO_FIXTURES) + "/outside/" + name;
}

format::Palette ReadPaletteFixture(const std::string& name) {
  std::string error;
  const std::vector<std::uint8_t> bytes = ReadBytes(Outside(name));
  const std::optional<interop::PaletteReading> reading = interop::ReadPalette(bytes, &error);
  EXPECT_TRUE(reading) << name << ": " << error;
  return reading ? reading->palette : format::Palette{};
}

// A pack whose frames use entries 3, 7 and 200 of its palette.
format::Pack PackUsingEntries() {
  format::Pack pack = SamplePack();
  pack.slots = {};
  pack.slots[0] = FrameWith({{1, 1}}, 3);
  pack.slots[1] = FrameWith({{2, 2}}, 7);
  pack.slots[2] = FrameWith({{3, 3}}, 200);
  return pack;
}

// A picture drawn in a palette's own colours, written out by ImageMagick in 8
// bits, comes back as the palette's own entries: the lowest entry of each
// 6-bit colour, with or without --nearest. GIMP's Bgold has 256 colours, some
// of them 6-bit twins and many one 6-bit step from a neighbour.
TEST(OutsidePalettes, APalettesOwnColoursComeBackAsItsOwnEntries) {
  TempDir dir;
  const format::Palette bgold = ReadPaletteFixture("Bgold.gpl");
  for (const bool nearest : {false, true}) {
    std::vector<std::string> args = {
        "import", Outside("bgold_colours.png"), "--palette", Outside("Bgold.gpl"), "--fme", "B.FME",
        "--force"};
    if (nearest) args.push_back("--nearest");
    const CommandResult run = RunCommand(args);
    ASSERT_EQ(run.status, 0) << run.err;
    std::string error;
    const std::optional<format::Frame> frame = interop::DecodeFme(ReadBytes("B.FME"), &error);
    ASSERT_TRUE(frame) << error;
    int own = 0;
    for (int i = 0; i < 256; ++i) {
      int lowest = 0;
      while (!std::equal(bgold.begin() + 3 * lowest, bgold.begin() + 3 * lowest + 3,
                         bgold.begin() + 3 * i)) {
        ++lowest;
      }
      const int got = frame->at(i % 16, i / 16);
      EXPECT_EQ(got, lowest) << "Bgold entry " << i << (nearest ? " with --nearest" : "");
      own += got == lowest ? 1 : 0;
    }
    EXPECT_EQ(own, 256);
    if (nearest) {
      EXPECT_NE(run.err.find("0 pixels took the nearest entry"), std::string::npos) << run.err;
    }
  }
}

// A palette of fewer than 256 colours, or none, is never filled in silence.
TEST(OutsidePalettes, ShortAndEmptyPalettesAreToldOrRefused) {
  TempDir dir;
  const std::string filled7 = "it lists 7 colours; entries 7 to 255 are filled with black";
  const std::string none = "it lists no colours";
  const struct {
    std::string source;
    std::vector<std::string> args;
    int status;
    std::string says;
  } cases[] = {
      {"Warm_Colors.gpl", {"--to", "w.PAL"}, 0, filled7},
      {"Warm_Colors_cr.gpl", {"--to", "w.PAL"}, 0, filled7},
      {"Bgold_bom.gpl", {"--to", "w.PAL"}, 0, ""},
      {"empty.gpl", {"--to", "w.PAL"}, 1, none},
      {"empty_jasc.pal", {"--to", "w.PAL"}, 1, none},
      {"Bgold.gpl", {"--to", "w.txt", "--format", "RAW"}, 0, ""},
      {"Bgold.gpl", {"--to", "w.txt", "--format", "Jasc"}, 0, ""},
      {"Bgold.gpl", {"--to", "w.txt", "--format", "GPL"}, 0, ""},
      {"Warm_Colors.gpl", {"--to", "w.gpl", "--pad"}, 2, "--pad goes with --to N.PAC"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"palette", Outside(c.source)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("--force");
    const CommandResult run = RunCommand(args);
    EXPECT_EQ(run.status, c.status) << c.source << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.source << ": " << run.err;
  }
  // The same palettes with other line ends and a byte-order mark read alike.
  for (const auto& [one, other] : {std::pair{"Warm_Colors.gpl", "Warm_Colors_cr.gpl"},
                                   std::pair{"Bgold.gpl", "Bgold_bom.gpl"}}) {
    EXPECT_EQ(ReadPaletteFixture(one), ReadPaletteFixture(other)) << other;
  }
}

// Into a pack: refused when the pack's frames use entries the palette would
// fill, with --force or without it; --pad writes it all the same.
TEST(OutsidePalettes, APackWhoseFramesUseFilledEntriesIsRefusedUnlessPadded) {
  TempDir dir;
  const std::vector<std::uint8_t> pack = format::EncodePack(PackUsingEntries());
  const std::string refusal = "the pack's frames use entries 7, 200, which";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string says;
    bool written;
  } cases[] = {
      {{"palette", Outside("Warm_Colors.gpl"), "--to", "7.PAC", "--force"}, 1, refusal, false},
      {{"palette", Outside("Warm_Colors.gpl"), "--to", "7.PAC"}, 1, refusal, false},
      {{"palette", Outside("Warm_Colors.gpl"), "--to", "7.PAC", "--force", "--pad"},
       0,
       "it lists 7 colours",
       true},
      {{"palette", Outside("Bgold.gpl"), "--to", "7.PAC", "--force"}, 0, "", true},
      {{"import", Outside("im_unplaced.png"), "--pack", "7.PAC", "--slot", "9", "--palette",
        Outside("Warm_Colors.gpl")},
       1,
       refusal,
       false},
      {{"import", Outside("im_unplaced.png"), "--pack", "7.PAC", "--slot", "9", "--palette",
        Outside("Warm_Colors.gpl"), "--pad"},
       0,
       "it lists 7 colours",
       true},
  };
  for (const auto& c : cases) {
    WriteBytes("7.PAC", pack);
    const CommandResult run = RunCommand(c.args);
    EXPECT_EQ(run.status, c.status) << c.args[1] << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(ReadBytes("7.PAC") != pack, c.written) << run.err;
  }
}

}  // namespace
}  // namespace brixo::test
