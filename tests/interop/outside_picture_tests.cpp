// Pictures as ImageMagick, Pillow and gifsicle write them (committed
// fixtures, see fixtures/outside/make_outside_fixtures.sh), and pack titles
// out to today's text and back, through brixo import and export run
// in-process in a temporary directory.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "interop/palette_formats.h"
#include "interop_fixtures.h"
#include "support/rig.h"

namespace brixo::test {
namespace {

std::string Outside(const std::string& name) {
  return std::string(BRIXO_FIXTURES) + "/outside/" + name;
}

// A helper that returns a value cannot use ASSERT, so a pack that fails to decode is recorded here
// with the reader's error and an empty pack is handed back. The caller's check then goes on and
// fails on contents instead of reading through an empty optional.
format::Pack ReadPack(const std::string& name) {
  std::string error;
  const std::optional<interop::PackReading> reading = interop::DecodePack(ReadBytes(name), &error);
  EXPECT_TRUE(reading) << name << ": " << error;
  return reading ? reading->pack : format::Pack{};
}

// The fixtures' animation: frame f holds Warm Colors' entry (x + y + f) % 7
// at (x, y) of its 12 x 10 pixels; `shown` is the part of it a viewer shows.
format::Frame WarmFrame(int f, int shown_w, int shown_h) {
  // Cells outside the shown part keep the value a new frame has, so comparing whole frames also
  // proves that nothing was written beyond shown_w x shown_h. Cell (3, 4) of frame 2 holds (3 + 4
  // + 2) % 7 = 2.
  format::Frame frame;
  for (int y = 0; y < shown_h; ++y) {
    for (int x = 0; x < shown_w; ++x) frame.set(x, y, static_cast<std::uint8_t>((x + y + f) % 7));
  }
  return frame;
}

// One run of the import command and what must come of it. `name` becomes the last part of the
// test's name, so it has to be unique and made of letters, digits or underscores.
struct PictureCase {
  std::string name;
  std::string picture;
  std::vector<std::string> options;  // after "--pack 7.PAC --slot 1"
  // Gets the pack as read back from disk, not the importer's own copy, so the written file is
  // tested along with the import.
  std::function<void(const format::Pack&)> check;
  std::string says;  // a note on stderr; "" for none expected
};

class OutsidePicture : public ::testing::TestWithParam<PictureCase> {};

// Nothing here writes 7.PAC beforehand, so the import makes a new pack. That is why the cases can
// expect the picture's own palette and title in it. `dir` is declared first because 7.PAC is a
// relative name that has to land in the temporary directory.
TEST_P(OutsidePicture, ImportsAsTheToolMeantIt) {
  TempDir dir;
  const PictureCase& c = GetParam();
  std::vector<std::string> args = {"import", Outside(c.picture), "--pack", "7.PAC", "--slot", "1"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const CommandResult run = RunCommand(args);
  // Stops the test here, since after a failed import there is no pack worth reading; the command's
  // stderr says why.
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  c.check(ReadPack("7.PAC"));
}

// Names the palette to import by, so that the expected cells can be written as its entry numbers.
// The two Pillow GIF cases leave it out and check that the pack takes the GIF's own colours.
const std::vector<std::string> kWarm = {"--palette", Outside("Warm_Colors.gpl")};

// The command names slot 1 alone, yet an animation of three frames fills slots 1 to 3. Slots count
// from 1 on the command line and from 0 in pack.slots, so frame f is found at slots[f].
void ExpectAnimation(const format::Pack& pack, int shown_w, int shown_h) {
  for (int f = 0; f < 3; ++f) {
    EXPECT_EQ(pack.slots[static_cast<std::size_t>(f)], WarmFrame(f, shown_w, shown_h))
        << "frame " << f;
  }
}

// The lambda at the end names each test after its case. Expected titles are exactly 17 bytes of
// code page 437, filled up with spaces: 0x82 is e with an acute accent and 0xDB the full block.
INSTANTIATE_TEST_SUITE_P(
    Tools, OutsidePicture,
    ::testing::Values(
        PictureCase{"ImageMagickCanvasOffset", "im_placed.png", kWarm,
                    [](const format::Pack& pack) {
                      // The picture is 10 x 8 pixels of entry 2 placed at (20, 30), so it covers x
                      // 20 to 29 and y 30 to 37. An import that dropped the offset would fill the
                      // top left corner instead.
                      format::Frame frame;
                      for (int y = 30; y < 38; ++y) {
                        for (int x = 20; x < 30; ++x) frame.set(x, y, 2);
                      }
                      EXPECT_EQ(pack.slots[0], frame);
                    },
                    ""},
        PictureCase{"NoPlaceIsNoted", "im_unplaced.png", kWarm,
                    [](const format::Pack& pack) { EXPECT_EQ(pack.slots[0].at(9, 7), 2); },
                    "it gives no place in the frame (no oFFs or caNv chunk): its 10 x 8 pixels "
                    "were placed at the frame's top left corner"},
        PictureCase{"PillowGifWithLocalTablesEqualToTheGlobal",
                    "pillow_anim.gif",
                    {},
                    [](const format::Pack& pack) {
                      ExpectAnimation(pack, 12, 10);
                      // The palette holds three levels per entry, so index 3 is the red level of
                      // entry 1. 216 * 63 / 255 is 53.4, which rounds to level 53.
                      EXPECT_EQ(pack.palette[3], interop::ToSixBit(216)) << "its own palette";
                    },
                    "delays"},
        PictureCase{"PillowGifWithLocalTablesOfEachFramesOwnColours",
                    "pillow_subsets.gif",
                    {},
                    [](const format::Pack& pack) {
                      // Frame 0 uses entries 0 to 6, frame 1 entries 2 to 6 and frame 2 entries 4
                      // to 6. With tables of their own colours, an index in a later frame does not
                      // mean the same entry as in the first, so each frame must be matched to the
                      // pack's palette by colour. At (3, 4) frame 1 holds 6 - (12 + 1) % 5 = 3.
                      for (int f = 0; f < 3; ++f) {
                        format::Frame frame;
                        for (int y = 0; y < 10; ++y) {
                          for (int x = 0; x < 12; ++x) {
                            frame.set(x, y,
                                      static_cast<std::uint8_t>(
                                          f == 0 ? (x + y) % 7 : 6 - (x * y + f) % (7 - 2 * f)));
                          }
                        }
                        EXPECT_EQ(pack.slots[static_cast<std::size_t>(f)], frame) << "frame " << f;
                      }
                      EXPECT_EQ(pack.palette[3], interop::ToSixBit(216)) << "its own palette";
                    },
                    "delays"},
        PictureCase{"ScreenSmallerThanItsFramesClipsThem", "gifsicle_small_screen.gif", kWarm,
                    [](const format::Pack& pack) { ExpectAnimation(pack, 6, 5); }, ""},
        PictureCase{"ZeroScreenTakesTheFramesSize", "gifsicle_zero_screen.gif", kWarm,
                    [](const format::Pack& pack) { ExpectAnimation(pack, 12, 10); }, ""},
        PictureCase{
            "AnimatedPngGivesItsStillImageAndSaysSo", "pillow_anim.png", kWarm,
            [](const format::Pack& pack) { EXPECT_EQ(pack.slots[0], WarmFrame(0, 12, 10)); },
            "an animated PNG of 3 frames: only its still image was imported"},
        PictureCase{
            "AnimatedPngsOwnStillImageIsImportedAndTheFramesNoted", "pillow_default_image.png",
            kWarm, [](const format::Pack& pack) { EXPECT_EQ(pack.slots[0], WarmFrame(0, 12, 10)); },
            "an animated PNG whose still image is not part of its animation: only the still "
            "image was imported, the animation's 1 frame was left out"},
        PictureCase{
            "ITxtTitleBecomesTheCodePageTitle",
            "pillow_title.png",
            {},
            [](const format::Pack& pack) { EXPECT_EQ(pack.title, "Caf\x82 \xDB hero      "); },
            ""},
        PictureCase{"TitleCharacterTheCodePageLacksIsNoted",
                    "pillow_title_unmapped.png",
                    {},
                    [](const format::Pack& pack) { EXPECT_EQ(pack.title, "? snow           "); },
                    "its title \"? snow\" has 1 character that code page 437 lacks: "
                    "a new pack takes each as '?'"},
        PictureCase{"TitleLongerThanAPackKeepsIsNoted",
                    "pillow_title_long.png",
                    {},
                    [](const format::Pack& pack) { EXPECT_EQ(pack.title, "A title of more t"); },
                    "its title is 41 characters long: a new pack takes the first 17 (\"A title "
                    "of more t\")"}),
    [](const ::testing::TestParamInfo<PictureCase>& param) { return param.param.name; });

// A pack title's code page 437 bytes go out as valid text and come back as
// the same bytes: tEXt in Latin-1 where every character has a Latin-1 form,
// else iTXt in UTF-8, and UTF-8 in the sheet data.
TEST(PackTitles, GoOutAsTextAndComeBackAsTheSameBytes) {
  // The first title is plain ASCII. The second has 0x82 and 0x8B, which become 0xE9 and 0xEF in
  // Latin-1. The third has a full block and a smiley (0x01), which Latin-1 lacks, so the whole
  // title goes to iTXt. The stored texts end without the title's padding, which the import has to
  // put back.
  const struct {
    std::string title;   // 17 bytes
    std::string chunk;   // the PNG's text chunk
    std::string stored;  // the chunk's text as stored
    std::string json;    // meta.title
  } cases[] = {
      {"HERO             ", "tEXt", "HERO", "HERO"},
      {"caf\x82 na\x8Bve      ", "tEXt", "caf\xE9 na\xEFve", "caf\xC3\xA9 na\xC3\xAFve"},
      {"\xDB\xDB WALL \x01     ", "iTXt", "\xE2\x96\x88\xE2\x96\x88 WALL \xE2\x98\xBA",
       "\xE2\x96\x88\xE2\x96\x88 WALL \xE2\x98\xBA"},
  };
  // Each title gets a fresh directory, so no output of the round before is in the way and 4.PAC
  // and 5.PAC start as new packs.
  for (const auto& c : cases) {
    TempDir dir;
    format::Pack pack = SamplePack();
    pack.title = c.title;
    const std::vector<std::uint8_t> bytes = format::EncodePack(pack);
    WriteBytes("3.PAC", bytes);
    ASSERT_EQ(
        RunCommand({"export", "3.PAC", "--png", "out", "--sheet", "s.png", "--data", "s.json"})
            .status,
        0);
    // Without this flag a PNG with no text chunk at all would pass, as the checks in the loop
    // would not run.
    bool found = false;
    for (const PngChunk& chunk : PngChunks(ReadBytes("out/1.png"))) {
      if (chunk.type != "tEXt" && chunk.type != "iTXt") continue;
      found = true;
      EXPECT_EQ(chunk.type, c.chunk) << c.title;
      // Built from the byte range because the chunk holds zero bytes, at which a C string would
      // end.
      const std::string data(chunk.data.begin(), chunk.data.end());
      // tEXt: key, 0, text; iTXt: key, 0, flag, method, language, 0, key, 0, text.
      const std::size_t text_at = chunk.type == "tEXt" ? 6 : 10;
      // Both offsets rest on a key of five bytes. For tEXt that is 5 + 1 = 6; for iTXt, whose
      // language and translated key are empty, it is 5 + 1 + 2 + 1 + 1 = 10.
      EXPECT_EQ(data.substr(text_at), c.stored) << c.title;
    }
    EXPECT_TRUE(found) << c.title;
    const std::vector<std::uint8_t> json = ReadBytes("s.json");
    EXPECT_NE(std::string(json.begin(), json.end()).find("\"title\": \"" + c.json + "\""),
              std::string::npos)
        << c.title;
    // The folder of PNGs and the sheet with its data are two separate ways back. Each has to
    // rebuild the entire file byte for byte: title, frames and palette.
    ASSERT_EQ(RunCommand({"import", "out", "--pack", "4.PAC"}).status, 0);
    EXPECT_EQ(ReadBytes("4.PAC"), bytes) << c.title << ": through the PNGs";
    ASSERT_EQ(RunCommand({"import", "s.png", "--data", "s.json", "--pack", "5.PAC"}).status, 0);
    EXPECT_EQ(ReadBytes("5.PAC"), bytes) << c.title << ": through the sheet";
  }
}

}  // namespace
}  // namespace brixo::test
