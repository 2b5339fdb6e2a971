// Round trips through the project's own writers: what export writes, import
// reads back to the same bytes; palettes into packs; the names packs take.
#include <gtest/gtest.h>

#include <filesystem>

#include "interop/palette_formats.h"
#include "interop_fixtures.h"
#include "support/rig.h"

namespace brixo::test {
namespace {

using format::Pack;

// A file that does not decode is recorded as a failure with the decoder's message, and an empty
// pack is returned, so the caller's comparisons still run instead of reading an empty optional.
format::Pack ReadPack(const std::string& name) {
  std::string error;
  std::optional<interop::PackReading> reading = interop::DecodePack(ReadBytes(name), &error);
  EXPECT_TRUE(reading) << name << ": " << error;
  return reading ? reading->pack : format::Pack{};
}

// GoogleTest builds a new fixture for each test, so a test may change pack_ without affecting the
// others.
class RoundTrip : public ::testing::Test {
 protected:
  TempDir dir_;
  format::Pack pack_ = SamplePack();
};

TEST_F(RoundTrip, CroppedPngsKeepTheirPlaceAndTheTitle) {
  WriteBytes("3.PAC", format::EncodePack(pack_));
  ASSERT_EQ(RunCommand({"export", "3", "--png", "out", "--crop"}).status, 0);
  const png::IndexedImage image = ReadPng("out/1.png");
  // Without this check an export that ignored --crop would still pass, since uncropped frames need
  // no stored position.
  EXPECT_LT(image.width, 99) << "cropped";
  for (int slot : kSampleSlots) {
    const std::string name = "out/" + std::to_string(slot) + ".png";
    // The first import creates 9.PAC and the later ones add to it, so each must keep the slots
    // already filled.
    const CommandResult run =
        RunCommand({"import", name, "--pack", "9.PAC", "--slot", std::to_string(slot)});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  // Comparing whole files covers the title and palette too. Import is given only the PNGs, so
  // these must travel inside them.
  EXPECT_EQ(ReadBytes("9.PAC"), format::EncodePack(pack_));
}

// Sheets and GIFs go into consecutive slots, in the order of the used slots.
void ExpectSlotsInOrder(const format::Pack& copy, const format::Pack& original) {
  // The copy is indexed by place in the list, the original by slot number, which counts from 1:
  // slot 32 is slots[31].
  for (std::size_t i = 0; i < kSampleSlots.size(); ++i) {
    EXPECT_EQ(copy.slots[i], original.slots[static_cast<std::size_t>(kSampleSlots[i] - 1)])
        << "slot " << kSampleSlots[i];
  }
  EXPECT_EQ(copy.palette, original.palette);
}

TEST_F(RoundTrip, CroppedSheetWithJsonArrayDataComesBackFrameByFrame) {
  pack_.title = "SAMPLE PACK \x90T\x90  ";  // code page 437 bytes (E acute), as DOS titles hold
  WriteBytes("3.PAC", format::EncodePack(pack_));
  const CommandResult out = RunCommand({"export", "3.PAC", "--sheet", "s.png", "--data", "s.json",
                                        "--crop", "--sheet-type", "rows"});
  ASSERT_EQ(out.status, 0) << out.err;
  const std::vector<std::uint8_t> json = ReadBytes("s.json");
  const std::string text(json.begin(), json.end());
  EXPECT_NE(text.find("\"trimmed\": true"), std::string::npos) << text;
  // The closing quote follows the last letter directly, so the title's two trailing blanks are not
  // in the JSON, yet the pack read back must have them again.
  EXPECT_NE(text.find("\"title\": \"SAMPLE PACK \xC3\x89T\xC3\x89\""), std::string::npos)
      << "the title in UTF-8: " << text;
  // --slot 1 closes the gaps between the used slots, so the result is compared slot by slot and
  // not as a whole file.
  const CommandResult in =
      RunCommand({"import", "s.png", "--data", "s.json", "--pack", "8.PAC", "--slot", "1"});
  ASSERT_EQ(in.status, 0) << in.err;
  const format::Pack copy = ReadPack("8.PAC");
  ExpectSlotsInOrder(copy, pack_);
  EXPECT_EQ(copy.title, pack_.title);
}

TEST_F(RoundTrip, GifWithATransparentIndexComesBackAsTheFramesWere) {
  WriteBytes("3.PAC", format::EncodePack(pack_));
  ASSERT_EQ(RunCommand({"export", "3.PAC", "--gif", "a.gif", "--transparent", "0"}).status, 0);
  const CommandResult in = RunCommand({"import", "a.gif", "--pack", "8.PAC", "--slot", "1"});
  ASSERT_EQ(in.status, 0) << in.err;
  ExpectSlotsInOrder(ReadPack("8.PAC"), pack_);
}

TEST_F(RoundTrip, APaletteOfEveryFormatReplacesAPacksPaletteInPlace) {
  format::Pack other = pack_;
  // Multiples of 7 modulo 64 stay within the six-bit range 0 to 63 and give neighbouring
  // components different values, so swapped channels or shifted entries show. Entry 0 is 0, 7, 14;
  // entry 255 is 43, 50, 57.
  for (std::size_t i = 0; i < 768; ++i) other.palette[i] = static_cast<std::uint8_t>((i * 7) % 64);
  WriteBytes("5.PAC", format::EncodePack(other));
  for (const char* format : {"raw", "jasc", "gimp", "riff"}) {
    SCOPED_TRACE(format);
    // The pack is reset for each format; otherwise the palette left by the previous pass would
    // hide an import that did nothing.
    WriteBytes("3.PAC", format::EncodePack(pack_));
    ASSERT_EQ(RunCommand({"palette", "5", "--to", "p.out", "--format", format, "--force"}).status,
              0);
    // No --format is given and the name p.out does not tell it, so the reader must recognise the
    // format from the contents. The lower-case 3.pac must reach the existing 3.PAC.
    const CommandResult run = RunCommand({"palette", "p.out", "--to", "3.pac", "--force"});
    ASSERT_EQ(run.status, 0) << run.err;
    format::Pack expected = pack_;
    expected.palette = other.palette;
    EXPECT_EQ(ReadBytes("3.PAC"), format::EncodePack(expected))
        << "frames and title kept; all 256 entries, 254 and 255 too, as the palette file has them";
  }
  // On a case-sensitive file system a separate 3.pac would appear in this list.
  EXPECT_EQ(ListDirectory("."), (std::vector<std::string>{"3.PAC", "5.PAC", "p.out"}));
}

TEST_F(RoundTrip, RefusalsExitOneNameTheFileAndWriteNothing) {
  WriteBytes("3.PAC", format::EncodePack(pack_));
  ASSERT_EQ(RunCommand({"export", "3.PAC", "--png", "out"}).status, 0);
  WriteBytes("bad.json", {'{', '"', 'f'});
  auto write_text = [](const std::string& name, const std::string& text) {
    WriteBytes(name, std::vector<std::uint8_t>(text.begin(), text.end()));
  };
  // Here frames is an object keyed by name, which lets the message name frame "a"; the other files
  // use the array form.
  write_text("rotated.json",
             R"({"frames": {"a": {"frame": {"x": 0, "y": 0, "w": 5, "h": 5}, "rotated": true}}})");
  // 90 + 10 = 100, one pixel past the 99-pixel sheet.
  write_text("outside.json", R"({"frames": [{"frame": {"x": 90, "y": 0, "w": 10, "h": 5}}]})");
  // The rectangle fits the sheet, but its place in the frame does not: 95 + 10 = 105, beyond 99.
  write_text("placed.json", R"({"frames": [{"frame": {"x": 0, "y": 0, "w": 10, "h": 5},
                                 "spriteSourceSize": {"x": 95, "y": 0}}]})");
  write_text("many.json", [] {
    std::string text = R"({"frames": [)";
    // Each rectangle lies within the sheet, so only the number of frames gives a reason to refuse.
    for (int i = 0; i < 33; ++i) text += R"({"frame": {"x": 0, "y": 0, "w": 1, "h": 1}},)";
    // The last comma becomes the closing bracket, which keeps the JSON valid.
    text.back() = ']';
    return text + "}";
  }());
  ASSERT_EQ(RunCommand({"export", "3.PAC", "--gif", "a.gif"}).status, 0);
  const struct {
    std::vector<std::string> args;
    const char* file;
    const char* reason;
  } cases[] = {
      {{"import", "out/1.png", "--pack", "8", "--slot", "1"},
       "8",
       "not a pack name: the editor opens packs named N.PAC with N from 1 to 200"},
      {{"import", "out/1.png", "--pack", "201.PAC", "--slot", "1"}, "201.PAC", "not a pack name"},
      {{"import", "out/1.png", "--pack", "07.PAC", "--slot", "1"}, "07.PAC", "not a pack name"},
      {{"palette", "3.PAC", "--to", "4.PAC", "--force"}, "4.PAC", "no such pack"},
      {{"palette", "3.PAC", "--to", "3.PAC"}, "3.PAC", "needs --force"},
      {{"import", "out/1.png", "--data", "bad.json", "--pack", "8.PAC", "--slot", "1"},
       "bad.json",
       "not JSON data"},
      {{"import", "3.PAC", "--pack", "8.PAC", "--slot", "1"}, "3.PAC", "not a PNG"},
      {{"import", "out/1.png", "--data", "rotated.json", "--pack", "8.PAC", "--slot", "1"},
       "rotated.json",
       "frame \"a\" is rotated"},
      {{"import", "out/1.png", "--data", "outside.json", "--pack", "8.PAC", "--slot", "1"},
       "outside.json",
       "lies outside the 99 x 99 sheet"},
      {{"import", "out/1.png", "--data", "placed.json", "--pack", "8.PAC", "--slot", "1"},
       "placed.json",
       "10 x 5 at (95, 0), which reaches outside the 99 x 99 frame"},
      {{"import", "out/1.png", "--data", "many.json", "--pack", "8.PAC", "--slot", "1"},
       "many.json",
       "names 33 frames"},
      {{"import", "a.gif", "--fme", "A.FME"}, "a.gif", "4 frames and a frame file holds one"},
  };
  // The checks in this loop do not stop the test, so one wrong message does not hide the results
  // of later cases.
  for (const auto& c : cases) {
    const CommandResult run = RunCommand(c.args);
    EXPECT_EQ(run.status, 1) << c.file << "\n" << run.err;
    EXPECT_NE(run.err.find(std::string(c.file) + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
  }
  // The list holds only the files prepared above: no 8.PAC, 4.PAC or A.FME was left by a refused
  // command.
  EXPECT_EQ(ListDirectory("."),
            (std::vector<std::string>{"3.PAC", "a.gif", "bad.json", "many.json", "out",
                                      "outside.json", "placed.json", "rotated.json"}));
  EXPECT_EQ(ReadBytes("3.PAC"), format::EncodePack(pack_));
  // This must come after the directory check, because it creates a file named 8.
  EXPECT_EQ(RunCommand({"import", "out/1.png", "--pack", "8", "--slot", "1", "--force"}).status, 0)
      << "--force writes it all the same";
}

TEST_F(RoundTrip, ThumbnailIsTheFirstUsedFrameScaledByWholeFactors) {
  // Leaving slot 1 empty shows that the first used slot is taken, not slot 1; the small frame in
  // slot 5 must be passed over.
  format::Pack whole;  // slot 3 first: the full 99 x 99 frame of the sample
  whole.slots[2] = pack_.slots[1];
  whole.slots[4] = pack_.slots[0];
  WriteBytes("3.PAC", format::EncodePack(pack_));  // slot 1 first: one cell
  WriteBytes("4.PAC", format::EncodePack(whole));
  // The factor is the largest whole one that fits. A 99-pixel frame stays 99 at size 128, since
  // doubling gives 198; at 256 it doubles, since tripling gives 297. At 40 it is reduced by 3 to
  // 33, since halving would leave about 50.
  const struct {
    const char* pack;
    int size;
    int side;  // of the square thumbnail
  } cases[] = {{"3.PAC", 128, 128}, {"4.PAC", 128, 99}, {"4.PAC", 256, 198}, {"4.PAC", 40, 33}};
  for (const auto& c : cases) {
    const std::string size = std::to_string(c.size);
    const CommandResult run =
        RunCommand({"export", c.pack, "--thumbnail", "t.png", "--size", size});
    ASSERT_EQ(run.status, 0) << run.err;
    const png::IndexedImage image = ReadPng("t.png");
    EXPECT_EQ(image.width, c.side) << c.pack << " " << size;
    EXPECT_EQ(image.height, c.side) << c.pack << " " << size;
  }
  // t.png still holds the last case's output, the 33-pixel thumbnail, so that case must stay last.
  const png::IndexedImage small = ReadPng("t.png");
  // With a step of 3, thumbnail pixel (1, 0) comes from (3, 0) of the frame.
  EXPECT_EQ(small.pixels[1], pack_.slots[1].at(3, 0)) << "every third pixel";
}

TEST_F(RoundTrip, FormatWordsOfBothSpellingsWriteTheSameFile) {
  WriteBytes("3.PAC", format::EncodePack(pack_));
  // The output names a and b have no extension, so only the --format word can select the format.
  for (const auto& [one, other] : {std::pair{"raw", "pal"}, std::pair{"gimp", "gpl"}}) {
    ASSERT_EQ(RunCommand({"palette", "3.PAC", "--to", "a", "--format", one, "--force"}).status, 0);
    ASSERT_EQ(RunCommand({"palette", "3.PAC", "--to", "b", "--format", other, "--force"}).status,
              0);
    EXPECT_EQ(ReadBytes("a"), ReadBytes("b")) << one;
  }
}

}  // namespace
}  // namespace brixo::test
