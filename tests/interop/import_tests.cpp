// brixo import, run in-process in a temporary directory.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>

#include <filesystem>

#include "interop/fme_model.h"
#include "interop/palette_formats.h"
#include "interop/picture.h"
#include "interop_fixtures.h"
#include "support/rig.h"

namespace brixo::test {
namespace {

using format::Frame;
using format::Pack;

// An indexed PNG of the given size whose pixel (x, y) is `pixel(x, y)`.
template <typename Pixel>
void WriteIndexedPng(const std::string& path, int width, int height, Pixel pixel,
                     const format::Palette& palette) {
  png::IndexedImage image;
  image.width = width;
  image.height = height;
  // Pixels are appended row by row, so pixel (x, y) lands at y * width + x, the order a PNG stores
  // its rows in.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.pixels.push_back(pixel(x, y));
  }
  // The pack palette is one flat array with three levels of 0..63 for each entry, so entry i
  // starts at 3 * i. A PNG palette holds 8-bit levels, hence the widening.
  for (std::size_t i = 0; i < 256; ++i) {
    image.palette.push_back({interop::ToEightBit(palette[3 * i]),
                             interop::ToEightBit(palette[3 * i + 1]),
                             interop::ToEightBit(palette[3 * i + 2])});
  }
  std::string error;
  const auto bytes = png::EncodeIndexedPng(image, std::nullopt, &error);
  // A failing ASSERT returns from this helper only; the calling test runs on, without the file.
  ASSERT_TRUE(bytes) << error;
  WriteBytes(path, *bytes);
}

// All 16 pixels get the level 100, which is 0x64 in hex. The refusal test relies on both numbers:
// it expects "16 pixels" and "#646464".
void WriteRgbPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 4;
  image.height = 4;
  image.format = PNG_FORMAT_RGB;
  const std::vector<std::uint8_t> pixels(4 * 4 * 3, 100);
  // The row stride of 0 means tightly packed rows, and no colormap is needed for a plain RGB
  // format. libpng returns 0 on failure.
  ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr), 0);
}

class ImportTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so changes one test makes to pack_ don't
  // reach the next.
  TempDir dir_;
  format::Pack pack_ = SamplePack();
};

TEST_F(ImportTest, PackThroughPngsAndBackIsExact) {
  WriteBytes("3.PAC", format::EncodePack(pack_));
  ASSERT_EQ(RunCommand({"export", "3.PAC", "--png", "out"}).status, 0);
  // 9.PAC does not exist yet, so the first import creates it and the later ones add to it. Their
  // palettes then have to match the stored one, or stderr would not stay empty.
  for (int slot : kSampleSlots) {
    const std::string image = "out/" + std::to_string(slot) + ".png";
    const CommandResult run =
        RunCommand({"import", image, "--pack", "9.PAC", "--slot", std::to_string(slot)});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "") << "the first image gives the new pack its palette, the rest match";
  }
  EXPECT_EQ(ReadBytes("9.PAC"), format::EncodePack(pack_))
      << "title (from the PNG's tEXt), slots and palette byte for byte";
}

TEST_F(ImportTest, FrameFileIsWrittenAsTheEditorWritesIt) {
  // Slots count from 0 in memory and from 1 on the command line, so this is slot 5, with cells at
  // (3, 4) and (60, 90).
  const format::Frame& frame = pack_.slots[4];
  // The 70 x 95 canvas is smaller than a full frame but still contains both cells. Comparing with
  // the encoding of the original frame shows that the cells keep their coordinates.
  WriteIndexedPng(
      "in.png", 70, 95, [&](int x, int y) { return frame.at(x, y); }, pack_.palette);
  const CommandResult run = RunCommand({"import", "in.png", "--fme", "HERO.FME"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadBytes("HERO.FME"), interop::EncodeFme(frame));
}

TEST_F(ImportTest, PaletteDifferenceIsReportedAndTakenOnlyWhenAsked) {
  WriteBytes("3.PAC", format::EncodePack(pack_));
  format::Palette other = pack_.palette;
  // Changes one level in each of two entries, and % 64 keeps the results in range. Entry 9 goes
  // from 6 to 7 in its first level; entry 200 goes from 62 to 67, which wraps to 3, in its third.
  other[3 * 9] = static_cast<std::uint8_t>((other[3 * 9] + 1) % 64);
  other[3 * 200 + 2] = static_cast<std::uint8_t>((other[3 * 200 + 2] + 5) % 64);
  // The pixels use only indices 0 to 4, so neither changed entry is drawn. The difference must be
  // reported all the same, as the whole palettes are compared.
  WriteIndexedPng(
      "in.png", 3, 3, [](int x, int y) { return std::uint8_t(x + y); }, other);

  // The pack is named in lower case on purpose: the existing 3.PAC has to be found and updated.
  // The directory listing at the end would show a second file.
  CommandResult run = RunCommand({"import", "in.png", "--pack", "3.pac", "--slot", "7"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("in.png"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("2 of its 256 colours differ"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("index 9"), std::string::npos) << run.err;
  std::string error;
  std::optional<interop::PackReading> reading = interop::DecodePack(ReadBytes("3.PAC"), &error);
  ASSERT_TRUE(reading) << error;
  EXPECT_EQ(reading->pack.palette, pack_.palette);
  // Slot 7 is slots[6], and the pixel at (2, 2) was written as 2 + 2.
  EXPECT_EQ(reading->pack.slots[6].at(2, 2), 4);
  EXPECT_EQ(reading->pack.slots[1], pack_.slots[1]) << "other slots stay";

  // Slot 8 is used because slot 7 is now taken, and a used slot is refused without --force.
  run = RunCommand({"import", "in.png", "--pack", "3.PAC", "--slot", "8", "--image-palette"});
  ASSERT_EQ(run.status, 0) << run.err;
  reading = interop::DecodePack(ReadBytes("3.PAC"), &error);
  ASSERT_TRUE(reading) << error;
  EXPECT_EQ(reading->pack.palette, other);
  EXPECT_EQ(reading->pack.title, pack_.title);
  EXPECT_EQ(ListDirectory("."), (std::vector<std::string>{"3.PAC", "in.png"}))
      << "the pack is replaced in one step, no temporary file stays";
}

TEST_F(ImportTest, RefusalsNameTheImageOrTheFileAndChangeNothing) {
  WriteBytes("3.PAC", format::EncodePack(pack_));
  WriteBytes("OLD.FME", {9, 9});
  std::vector<std::uint8_t> damaged = format::EncodePack(pack_);
  // The damaged bytes stay in a variable so that the file can be compared with them after the
  // refusal.
  damaged[19] = 40;
  WriteBytes("4.PAC", damaged);
  WriteRgbPng("rgb.png");
  auto index = [](int x, int y) { return std::uint8_t((x * y) % 5); };
  // A frame is at most 99 cells a side, so these two are one too wide and one too tall, while
  // fits.png is exactly at the limit. In tall.png x is 0 throughout, which makes its pixels all
  // index 0, yet the reason expected below is its size, not an empty frame.
  WriteIndexedPng("wide.png", 100, 99, index, pack_.palette);
  WriteIndexedPng("tall.png", 1, 100, index, pack_.palette);
  WriteIndexedPng("fits.png", 99, 99, index, pack_.palette);
  WriteIndexedPng(
      "empty.png", 5, 5, [](int, int) { return std::uint8_t{0}; }, pack_.palette);
  WriteBytes("text.png", {'h', 'e', 'l', 'l', 'o', '!', '!', '!'});

  // Each case gives the file the message must name and a part of its reason. For "old.fme" that is
  // OLD.FME, the name found on disk rather than the one typed.
  const struct {
    std::vector<std::string> args;
    const char* file;
    const char* reason;
  } cases[] = {
      {{"import", "rgb.png", "--fme", "A.FME"},
       "rgb.png",
       "16 pixels have colours the palette lacks: #646464 at (0, 0)"},
      {{"import", "wide.png", "--fme", "A.FME"}, "wide.png", "100 x 99"},
      {{"import", "tall.png", "--fme", "A.FME"}, "tall.png", "1 x 100"},
      {{"import", "text.png", "--fme", "A.FME"}, "text.png", "not a PNG"},
      {{"import", "missing.png", "--fme", "A.FME"}, "missing.png", "No such file"},
      {{"import", "empty.png", "--fme", "A.FME"}, "empty.png", "empty frame"},
      {{"import", "fits.png", "--fme", "old.fme"}, "OLD.FME", "exists"},
      {{"import", "fits.png", "--pack", "3.PAC", "--slot", "5"}, "3.PAC", "slot 5 is in use"},
      {{"import", "fits.png", "--pack", "4.PAC", "--slot", "9"}, "4.PAC", "left as it is"},
  };
  // EXPECT lets the remaining cases run after one fails. Status 1 marks a refused import, as
  // opposed to 2 for wrong usage.
  for (const auto& c : cases) {
    const CommandResult run = RunCommand(c.args);
    EXPECT_EQ(run.status, 1) << c.file;
    EXPECT_NE(run.err.find(c.file), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists("A.FME"));
  EXPECT_EQ(ReadBytes("OLD.FME"), (std::vector<std::uint8_t>{9, 9}));
  EXPECT_EQ(ReadBytes("3.PAC"), format::EncodePack(pack_));
  EXPECT_EQ(ReadBytes("4.PAC"), damaged);

  // With --force the used slot and the frame file are replaced.
  ASSERT_EQ(RunCommand({"import", "fits.png", "--pack", "3.PAC", "--slot", "5", "--force"}).status,
            0);
  ASSERT_EQ(RunCommand({"import", "fits.png", "--fme", "old.fme", "--force"}).status, 0);
  EXPECT_GT(ReadBytes("OLD.FME").size(), 56u) << "the matched file is the one replaced";
  EXPECT_FALSE(std::filesystem::exists("old.fme"));
}

// The most this process has had resident, in KiB.
long PeakResidentKib() {
  // The peak never falls when memory is freed, so the difference between two readings shows only
  // growth beyond the earlier peak.
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A chunk whose header claims far more than the file holds is refused as a
// short file before any memory is taken for it, whatever its type: libpng
// would take and clear the 1.9 GB a suggested palette (sPLT) claims first.
TEST(PngImport, AChunkClaimingMoreThanTheFileIsRefusedBeforeItIsRead) {
  png::IndexedImage image;
  image.width = 2;
  image.height = 2;
  image.pixels = {0, 1, 1, 0};
  image.palette = {{0, 0, 0}, {255, 255, 255}};
  std::string error;
  const auto sound = png::EncodeIndexedPng(image, std::nullopt, &error);
  ASSERT_TRUE(sound) << error;
  // The 12 bytes are a chunk's length, type and CRC, and the 13 are the IHDR data, so the copied
  // part is 33 bytes long.
  constexpr std::size_t kAfterHeader = 8 + 12 + 13;            // signature, then the IHDR chunk
  // The claim stays below 2^31 - 1, the largest length PNG allows, so the length is not illegal in
  // itself, only untrue for this file.
  constexpr std::uint8_t kClaim[] = {0x73, 0x73, 0x73, 0x73};  // 1,936,946,035 bytes
  for (const char* type : {"sPLT", "tEXt", "zTXt", "iCCP", "prVt", "IDAT"}) {
    SCOPED_TRACE(type);
    // Each case keeps the sound signature and header, then adds a claimed length, the type and
    // eight bytes of data: 33 + 4 + 4 + 8 = 49 bytes in all.
    std::vector<std::uint8_t> bytes(sound->begin(), sound->begin() + kAfterHeader);
    bytes.insert(bytes.end(), std::begin(kClaim), std::end(kClaim));
    bytes.insert(bytes.end(), type, type + 4);
    bytes.insert(bytes.end(), {'s', 's', 's', 's', 's', 's', 's', 's'});
    // Read right before decoding, so that building the input does not count towards the growth.
    const long before = PeakResidentKib();
    const auto picture = interop::DecodePngPicture(bytes, 99, 99, 99 * 99, &error);
    EXPECT_FALSE(picture);
    EXPECT_EQ(error, "damaged PNG: the file is cut short");
    EXPECT_LT(PeakResidentKib() - before, 64 * 1024) << "KiB taken for the claim";
  }
  // The sound file still decodes.
  EXPECT_TRUE(interop::DecodePngPicture(*sound, 99, 99, 99 * 99, &error)) << error;
}

TEST_F(ImportTest, UsageErrorsExitTwo) {
  // In order: no target, two targets, a pack without a slot, a slot above 32, a slot that is no
  // number, an option without its value, no image, and two images. None of the named files exists,
  // so status 2 instead of 1 also shows that the arguments are checked before a file is opened.
  const std::vector<std::vector<std::string>> cases = {
      {"import", "a.png"},
      {"import", "a.png", "--fme", "A.FME", "--pack", "3.PAC", "--slot", "1"},
      {"import", "a.png", "--pack", "3.PAC"},
      {"import", "a.png", "--pack", "3.PAC", "--slot", "33"},
      {"import", "a.png", "--pack", "3.PAC", "--slot", "x"},
      {"import", "a.png", "--fme", "A.FME", "--palette"},
      {"import", "--fme", "A.FME"},
      {"import", "a.png", "b.png", "--fme", "A.FME"},
  };
  for (const auto& args : cases) {
    const CommandResult run = RunCommand(args);
    EXPECT_EQ(run.status, 2) << args.size();
    EXPECT_NE(run.err.find("brixo import --help"), std::string::npos) << run.err;
  }
  EXPECT_EQ(RunCommand({"import", "--help"}).status, 0);
}

}  // namespace
}  // namespace brixo::test
