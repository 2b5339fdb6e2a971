/*
 * Checks the conversion between the game's palette of 768 six-bit levels and the file formats raw,
 * JASC, GIMP and RIFF, all in memory. WritePalette turns a palette into bytes, widening the levels
 * to eight bits for all but the raw format; ReadPalette finds the format from the content, narrows
 * the levels again and reports the kind it found, or gives nothing and sets an error. The exact
 * round trips therefore rest on the two level functions, which are tested first. The later tests
 * feed in hand-made files, good and bad, and look up formats by name and extension.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "interop/palette_formats.h"
#include "interop_fixtures.h"

namespace brixo::interop {
namespace {

using namespace std::string_literals;

// A plain literal passed here ends at its first zero byte, so literals with zero bytes inside
// carry the s suffix, which keeps their full length.
std::vector<std::uint8_t> Text(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The first bytes of `bytes`, as many as `expected` has, as text.
std::string Start(const std::vector<std::uint8_t>& bytes, std::string_view expected) {
  // The length is cut to what `bytes` holds, so output that is too short fails the comparison
  // instead of being read past its end.
  return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(
                                                        std::min(expected.size(), bytes.size())));
}

TEST(PaletteLevels, SixBitLevelsSurviveEightBitsAndRoundingIsToNearest) {
  for (int v = 0; v < 64; ++v) {
    const std::uint8_t wide = ToEightBit(static_cast<std::uint8_t>(v));
    // The top two bits are repeated at the bottom so that the range is filled: 0 stays 0, 63
    // becomes 252 | 3 = 255 and 21 becomes 84 | 1 = 85. Plain shifting would leave the brightest
    // level at 252.
    EXPECT_EQ(wide, (v << 2) | (v >> 4));
    EXPECT_EQ(ToSixBit(wide), v);
  }
  EXPECT_EQ(ToSixBit(0), 0);
  EXPECT_EQ(ToSixBit(255), 63);
  EXPECT_EQ(ToSixBit(2), 0);  // 0.49 of a step
  EXPECT_EQ(ToSixBit(3), 1);  // 0.74 of a step
}

TEST(PaletteFormats, EveryFormatReadsBackToTheSameRawPaletteAndBytes) {
  const format::Palette raw = test::SamplePack().palette;
  const struct {
    PaletteFormat format;
    const char* kind;
  } cases[] = {{PaletteFormat::kRaw, "raw .PAL"},
               {PaletteFormat::kJasc, "JASC-PAL"},
               {PaletteFormat::kGimp, "GIMP palette"},
               {PaletteFormat::kRiff, "RIFF PAL"}};
  for (const auto& c : cases) {
    // The same name goes into both writes because a GIMP palette stores it; another name would
    // make the bytes differ.
    const std::vector<std::uint8_t> bytes = WritePalette(raw, c.format, "sample");
    std::string error;
    const std::optional<PaletteReading> reading = ReadPalette(bytes, &error);
    ASSERT_TRUE(reading) << c.kind << ": " << error;
    EXPECT_EQ(reading->kind, c.kind);
    EXPECT_EQ(reading->palette, raw) << c.kind;
    EXPECT_EQ(WritePalette(reading->palette, c.format, "sample"), bytes) << c.kind;
  }
}

TEST(PaletteFormats, WrittenLayouts) {
  // Three levels per entry, red first: index 0 is the red of entry 0 and index 5 the blue of entry
  // 1.
  format::Palette palette{};
  palette[0] = 63;  // entry 0: 255, 0, 0
  palette[5] = 21;  // entry 1: 0, 0, 85
  const std::vector<std::uint8_t> jasc = WritePalette(palette, PaletteFormat::kJasc, "x");
  const std::string_view jasc_start = "JASC-PAL\r\n0100\r\n256\r\n255 0 0\r\n0 0 85\r\n";
  EXPECT_EQ(Start(jasc, jasc_start), jasc_start);

  const std::vector<std::uint8_t> gimp = WritePalette(palette, PaletteFormat::kGimp, "hero");
  // GIMP levels are padded to three columns and lines end in a bare newline, unlike the CR LF of
  // JASC.
  const std::string_view gimp_start =
      "GIMP Palette\nName: hero\n#\n255   0   0\tIndex 0\n  0   0  85\tIndex 1\n";
  EXPECT_EQ(Start(gimp, gimp_start), gimp_start);

  const std::vector<std::uint8_t> riff = WritePalette(palette, PaletteFormat::kRiff, "x");
  // The sizes nest: 256 entries of 4 bytes plus 4 for version and count make the data chunk's
  // 1028; its 8-byte header and "PAL " bring that to 1040, and the outer 8 bytes to 1048.
  ASSERT_EQ(riff.size(), 1048u);
  EXPECT_EQ(std::string(riff.begin(), riff.begin() + 4), "RIFF");
  // RIFF numbers are little-endian; the low two bytes of the size are enough for 1040.
  EXPECT_EQ(riff[4] | (riff[5] << 8), 1040);
  EXPECT_EQ(std::string(riff.begin() + 8, riff.begin() + 16), "PAL data");
  EXPECT_EQ(riff[16] | (riff[17] << 8), 1028);
  EXPECT_EQ(riff[20] | (riff[21] << 8), 0x0300);
  EXPECT_EQ(riff[22] | (riff[23] << 8), 256);
  // Each entry is red, green, blue and a flags byte, here 0.
  EXPECT_EQ(std::vector<std::uint8_t>(riff.begin() + 24, riff.begin() + 32),
            (std::vector<std::uint8_t>{255, 0, 0, 0, 0, 0, 85, 0}));
}

TEST(PaletteFormats, ReadsFilesOfOtherTools) {
  // The junk chunk has the odd size 3, so a pad byte follows "abc" that its size does not count. A
  // reader that did not skip it would look for the data chunk one byte too early. The data size 12
  // is version, count and two entries of 4 bytes.
  std::vector<std::uint8_t> riff = Text("RIFF\0\0\0\0PAL junk\3\0\0\0abc\0data\x0C\0\0\0"s);
  const std::vector<std::uint8_t> entries = {0x00, 0x03, 2, 0, 0, 3, 1, 0, 0x40, 0x80, 0xFF, 0};
  riff.insert(riff.end(), entries.begin(), entries.end());
  // The outer size leaves out its own 8 bytes: 44 - 8 = 36, small enough for the lowest byte
  // alone.
  riff[4] = static_cast<std::uint8_t>(riff.size() - 8);

  // Expected levels are rounded to nearest: 128 * 63 / 255 is 31.6, so 32, and 64 gives 15.8, so
  // 16.
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> first_entries;  // 6-bit levels of entries 0 and 1
  } cases[] = {
      {"GIMP with a name, columns and comments",
       Text("GIMP Palette\nName: Lospec\nColumns: 4\n# made elsewhere\n\n  255 128 0 Orange\n"
            "0 0 255\n"),
       {63, 32, 0, 0, 0, 63}},
      {"JASC with 2 colours and CRLF",
       Text("JASC-PAL\r\n0100\r\n2\r\n4 8 12\r\n255 255 255\r\n"),
       {1, 2, 3, 63, 63, 63}},
      {"RIFF with a chunk before its data", riff, {0, 1, 0, 16, 32, 63}},
  };
  for (const auto& c : cases) {
    std::string error;
    const std::optional<PaletteReading> reading = ReadPalette(c.bytes, &error);
    ASSERT_TRUE(reading) << c.what << ": " << error;
    EXPECT_EQ(std::vector<std::uint8_t>(reading->palette.begin(), reading->palette.begin() + 6),
              c.first_entries)
        << c.what;
    EXPECT_TRUE(std::all_of(reading->palette.begin() + 6, reading->palette.end(),
                            [](std::uint8_t b) { return b == 0; }))
        << c.what << ": entries a file lacks are black";
  }
}

TEST(PaletteFormats, ToldApartByContent) {
  std::string error;
  const std::vector<std::uint8_t> pack = format::EncodePack(test::SamplePack());
  const std::optional<PaletteReading> from_pack = ReadPalette(pack, &error);
  ASSERT_TRUE(from_pack) << error;
  EXPECT_EQ(from_pack->kind, "pack");
  EXPECT_EQ(from_pack->palette, test::SamplePack().palette);

  // 800 bytes would be enough for a pack's header and palette too, so size alone does not tell the
  // two apart. The first byte differs from the rest to show that the levels are taken from the
  // start: the last 768 bytes would begin with a 7.
  std::vector<std::uint8_t> long_raw(800, 7);  // bytes after the first 768 are not read
  long_raw[0] = 1;
  const std::optional<PaletteReading> raw = ReadPalette(long_raw, &error);
  ASSERT_TRUE(raw) << error;
  EXPECT_EQ(raw->kind, "raw .PAL");
  EXPECT_EQ(raw->palette[0], 1);
}

// Each input breaks one rule and the message must name it. The JASC file's count agrees with its
// 257 lines, so the limit of 256 is what refuses it. Lines are counted from 1 with the heading
// included, bytes from 0.
TEST(PaletteFormats, RefusesWhatIsNoPalette) {
  std::string many = "JASC-PAL\r\n0100\r\n257\r\n";
  std::string gimp_many = "GIMP Palette\n";
  for (int i = 0; i < 257; ++i) {
    many += "1 2 3\r\n";
    gimp_many += "1 2 3\n";
  }
  std::vector<std::uint8_t> high(768, 0);
  // The size is right for a raw palette, but 64 is one above the highest six-bit level.
  high[100] = 64;
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* says;
  } cases[] = {
      {"JASC over 256", Text(many), "257 colours"},
      {"GIMP over 256", Text(gimp_many), "257 colours"},
      {"JASC short of its count", Text("JASC-PAL\n0100\n3\n1 2 3\n"), "1 colours of the 3"},
      {"a level above 255", Text("GIMP Palette\n1 2 300\n"), "line 2"},
      {"too short for raw", std::vector<std::uint8_t>(700, 1), "700 bytes"},
      {"not 6-bit levels", high, "byte 100 is 64"},
      {"RIFF without data", Text("RIFF\4\0\0\0PAL "s), "data chunk"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ReadPalette(c.bytes, &error)) << c.what;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
  }
}

TEST(PaletteFormats, TargetFormatByNameOrExtension) {
  EXPECT_EQ(PaletteFormatNamed("jasc"), PaletteFormat::kJasc);
  EXPECT_EQ(PaletteFormatNamed("riff"), PaletteFormat::kRiff);
  EXPECT_FALSE(PaletteFormatNamed("act"));
  // The extension is what follows the last dot of the file name, in either letter case; the dot in
  // the folder's name does not count, and a bare "pal" has no extension.
  EXPECT_EQ(PaletteFormatOfExtension("dir.x/GAME.PAL"), PaletteFormat::kRaw);
  EXPECT_EQ(PaletteFormatOfExtension("game.gpl"), PaletteFormat::kGimp);
  EXPECT_FALSE(PaletteFormatOfExtension("game.act"));
  EXPECT_FALSE(PaletteFormatOfExtension("pal"));
}

}  // namespace
}  // namespace brixo::interop
