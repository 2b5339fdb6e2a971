// brixo export, run in-process in a temporary directory.
#include <gtest/gtest.h>

#include <filesystem>

#include "gif_reader.h"
#include "interop/fme_model.h"
#include "interop/palette_formats.h"
#include "interop_fixtures.h"
#include "json_reader.h"
#include "support/rig.h"

namespace brixo::test {
namespace {

using format::Frame;
using format::Pack;

// Checks brixo export by decoding what it writes and comparing it with the pack it came from. The
// fixture builds a sample pack in memory, writes it as 3.PAC before each test and keeps the
// original in pack_, so expected pixels and colours do not depend on reading the pack file back.
// Tests run a command through RunCommand, then read the PNG, GIF or JSON output and compare
// indices, palette bytes and layout. The last tests turn to refusals: status 1 for a problem with
// files, 2 for a wrong command line, and what may be left on disk.
class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteBytes("3.PAC", format::EncodePack(pack_)); }

  // The image must be a 99 x 99 (times scale) picture of the slot.
  void ExpectSlotImage(const png::IndexedImage& image, int slot, int scale = 1) {
    const format::Frame& frame = pack_.slots[static_cast<std::size_t>(slot - 1)];
    ASSERT_EQ(image.width, 99 * scale);
    ASSERT_EQ(image.height, 99 * scale);
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        // Integer division undoes the enlargement: at scale 3, output columns 0 to 2 all map to
        // cell 0 and column 3 to cell 1. An ASSERT here ends only this helper; the calling test
        // goes on.
        ASSERT_EQ(image.pixels[static_cast<std::size_t>(y * image.width + x)],
                  frame.at(x / scale, y / scale))
            << "slot " << slot << " at " << x << ", " << y;
      }
    }
  }

  TempDir dir_;
  format::Pack pack_ = SamplePack();
};

TEST_F(ExportTest, PngPerUsedSlotKeepsIndicesAndTheWholePaletteInOrder) {
  const CommandResult run = RunCommand({"export", "3.pac", "--png", "out"});  // 3.pac finds 3.PAC
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ListDirectory("out"), (std::vector<std::string>{"1.png", "2.png", "32.png", "5.png"}));
  for (int slot : kSampleSlots) {
    const std::string path = "out/" + std::to_string(slot) + ".png";
    const std::vector<PngChunk> chunks = PngChunks(ReadBytes(path));
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[0].data[8], 8) << "bit depth";
    EXPECT_EQ(chunks[0].data[9], 3) << "colour type: indexed";
    std::vector<std::uint8_t> plte;
    for (const PngChunk& chunk : chunks) {
      EXPECT_NE(chunk.type, "tRNS") << "no transparency unless asked";
      if (chunk.type == "PLTE") plte = chunk.data;
    }
    // 256 entries of 3 bytes: the table is not shortened to the indices in use, so every index
    // keeps its colour and position.
    ASSERT_EQ(plte.size(), 768u);
    for (std::size_t i = 0; i < 768; ++i) {
      const int v = pack_.palette[i];
      // Pack colours are 6-bit levels. Shifting left by 2 and filling the low bits from the top
      // two maps 0 to 0 and 63 to 255 (252 | 3); level 17 becomes 68 | 1 = 69.
      ASSERT_EQ(plte[i], (v << 2) | (v >> 4)) << "palette byte " << i;
    }
    ExpectSlotImage(ReadPng(path), slot);
  }
}

TEST_F(ExportTest, CropScaleAndTransparency) {
  const CommandResult run = RunCommand(
      {"export", "3.PAC", "--png", "out", "--crop", "--scale", "3", "--transparent", "17"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Slot 5 holds index 17 at (3, 4) and (60, 90): a 58 x 87 extent.
  const png::IndexedImage image = ReadPng("out/5.png");
  ASSERT_EQ(image.width, 58 * 3);
  ASSERT_EQ(image.height, 87 * 3);
  EXPECT_EQ(image.pixels[0], 17);
  // Output pixel (2, 2) is the last corner of the first enlarged cell, still 17; (3, 3) belongs to
  // cell (1, 1), which is empty.
  EXPECT_EQ(image.pixels[2 * image.width + 2], 17);
  EXPECT_EQ(image.pixels[3 * image.width + 3], 0);
  EXPECT_EQ(image.pixels.back(), 17);

  for (const PngChunk& chunk : PngChunks(ReadBytes("out/5.png"))) {
    if (chunk.type != "tRNS") continue;
    // PNG lets tRNS stop early, with later entries counting as opaque, so 18 alpha bytes are
    // enough to reach entry 17.
    ASSERT_EQ(chunk.data.size(), 18u);
    for (std::size_t i = 0; i < 17; ++i) EXPECT_EQ(chunk.data[i], 255) << "entry " << i;
    EXPECT_EQ(chunk.data[17], 0);
    return;
  }
  ADD_FAILURE() << "no tRNS chunk";
}

// The slot each GIF frame shows, found by comparing pixels; 0 for an empty frame.
std::vector<int> FrameSlots(const GifFile& gif, const format::Pack& pack) {
  std::vector<int> slots;
  for (const GifFrame& frame : gif.frames) {
    // Stays -1 when no slot matches, a value no case expects, so an altered picture fails the
    // comparison in the caller.
    int found = -1;
    for (int slot = 1; slot <= 32 && found < 0; ++slot) {
      const format::Frame& f = pack.slots[static_cast<std::size_t>(slot - 1)];
      // With both ends given, std::equal also compares lengths, so a frame that is not 99 x 99
      // matches nothing. The search stops at the lowest match, which cannot tell two empty slots
      // apart, so those are reported as 0.
      if (std::equal(frame.pixels.begin(), frame.pixels.end(), f.cells.begin(), f.cells.end())) {
        found = format::IsUsed(f) ? slot : 0;
      }
    }
    slots.push_back(found);
  }
  return slots;
}

// ASSERT macros need a void function, so a broken file is recorded with EXPECT and an empty
// GifFile returned; the caller's own checks on size or frames then fail as well.
GifFile ReadGifFile(const std::string& path) {
  std::string error;
  std::optional<GifFile> gif = ReadGif(ReadBytes(path), &error);
  EXPECT_TRUE(gif.has_value()) << path << ": " << error;
  return gif.value_or(GifFile{});
}

TEST_F(ExportTest, GifHoldsTheSlotsInPlayingOrderOverTheExactPalette) {
  // Without a range only used slots play; with one, empty slots count too, and 5-2 runs backwards
  // through 5, 4, 3, 2. Delays are refreshes at 60 Hz turned into hundredths of a second: 20 gives
  // 33.3, stored as 33. The loop count in the file is the number of repeats after the first play,
  // so 3 loops are stored as 2, one loop leaves the extension out, and 0 means forever.
  const struct {
    std::vector<std::string> options;
    std::vector<int> slots;  // 0: an empty slot
    int delay;
    std::optional<int> loop_count;
  } cases[] = {
      {{}, {1, 2, 5, 32}, 13, 0},  // 8 refreshes = 13.3 hundredths; forever
      {{"--range", "5-2", "--delay", "20", "--loops", "3"}, {5, 0, 0, 2}, 33, 2},
      {{"--range", "31-32", "--delay", "3", "--loops", "1"}, {0, 32}, 5, std::nullopt},
      {{"--range", "2-2", "--delay", "0"}, {2}, 0, 0},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"export", "3.PAC", "--gif", "a.gif", "--force"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CommandResult run = RunCommand(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const GifFile gif = ReadGifFile("a.gif");
    EXPECT_EQ(gif.signature, "GIF89a");
    EXPECT_EQ(gif.width, 99);
    EXPECT_EQ(gif.height, 99);
    ASSERT_EQ(gif.global_table.size(), 768u);
    for (std::size_t i = 0; i < 768; ++i) {
      ASSERT_EQ(gif.global_table[i], interop::ToEightBit(pack_.palette[i])) << "entry byte " << i;
    }
    EXPECT_EQ(FrameSlots(gif, pack_), c.slots) << c.options.size();
    for (const GifFrame& frame : gif.frames) {
      EXPECT_EQ(frame.delay_hundredths, c.delay);
      EXPECT_FALSE(frame.has_local_table);
      EXPECT_EQ(frame.width, 99);
    }
    EXPECT_EQ(gif.loop_count, c.loop_count);
  }
}

TEST_F(ExportTest, GifScaleEnlargesEveryFrame) {
  ASSERT_EQ(RunCommand({"export", "3.PAC", "--gif", "big.gif", "--scale", "2"}).status, 0);
  const GifFile gif = ReadGifFile("big.gif");
  ASSERT_EQ(gif.frames.size(), 4u);
  EXPECT_EQ(gif.width, 198);
  const GifFrame& first = gif.frames[0];  // slot 1: index 5 at (10, 20)
  // At scale 2 cell (10, 20) covers columns 20 to 21 and rows 40 to 41. Both corners must hold 5,
  // and (22, 42), the start of cell (11, 21), must not.
  EXPECT_EQ(first.pixels[40 * 198 + 20], 5);
  EXPECT_EQ(first.pixels[41 * 198 + 21], 5);
  EXPECT_EQ(first.pixels[42 * 198 + 22], 0);
}

// The number member `name` of an object, or a test failure.
double Number(const JsonValue& object, const std::string& name) {
  const JsonValue* member = object.Find(name);
  EXPECT_TRUE(member && member->kind == JsonValue::Kind::kNumber) << name;
  return member ? member->number : -1;
}

std::string Text(const JsonValue& object, const std::string& name) {
  const JsonValue* member = object.Find(name);
  EXPECT_TRUE(member && member->kind == JsonValue::Kind::kString) << name;
  return member ? member->text : "";
}

TEST_F(ExportTest, SheetAndJsonInAsepritesArrayForm) {
  // cells gives the column and row of each frame in sheet order: rows fills across before going
  // down, columns fills down before going across.
  const struct {
    const char* type;
    int columns;
    int rows;
    std::vector<std::pair<int, int>> cells;
  } cases[] = {
      {"horizontal", 4, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {"vertical", 1, 4, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
      {"rows", 2, 2, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
      {"columns", 2, 2, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
  };
  // The data go in a folder of their own so that the image name in them must be relative to the
  // JSON file, hence ../sheet.png below.
  std::filesystem::create_directory("data");
  for (const auto& c : cases) {
    const CommandResult run =
        RunCommand({"export", "3.PAC", "--sheet", "sheet.png", "--data", "data/sheet.json",
                    "--sheet-type", c.type, "--delay", "6", "--scale", "2", "--force"});
    ASSERT_EQ(run.status, 0) << run.err;
    const png::IndexedImage sheet = ReadPng("sheet.png");
    const int cell = 198;
    ASSERT_EQ(sheet.width, c.columns * cell) << c.type;
    ASSERT_EQ(sheet.height, c.rows * cell) << c.type;

    std::string error;
    const std::vector<std::uint8_t> bytes = ReadBytes("data/sheet.json");
    const std::string text(bytes.begin(), bytes.end());
    const std::optional<JsonValue> json = ParseJson(text, &error);
    ASSERT_TRUE(json) << error << "\n" << text;
    const JsonValue* frames = json->Find("frames");
    ASSERT_TRUE(frames && frames->kind == JsonValue::Kind::kArray);
    ASSERT_EQ(frames->items.size(), kSampleSlots.size());
    for (std::size_t i = 0; i < kSampleSlots.size(); ++i) {
      const JsonValue& f = frames->items[i];
      EXPECT_EQ(Text(f, "filename"), "3 " + std::to_string(kSampleSlots[i]));
      EXPECT_EQ(Number(f, "duration"), 100);  // 6 refreshes of 60 Hz
      const JsonValue* rect = f.Find("frame");
      ASSERT_TRUE(rect && rect->kind == JsonValue::Kind::kObject);
      const int x = static_cast<int>(Number(*rect, "x"));
      const int y = static_cast<int>(Number(*rect, "y"));
      EXPECT_EQ(x, c.cells[i].first * cell) << c.type << " frame " << i;
      EXPECT_EQ(y, c.cells[i].second * cell) << c.type << " frame " << i;
      EXPECT_EQ(Number(*rect, "w"), cell);
      EXPECT_EQ(Number(*rect, "h"), cell);
      // The rectangle holds the slot's picture.
      const format::Frame& frame = pack_.slots[static_cast<std::size_t>(kSampleSlots[i] - 1)];
      // A sample of 29 x 40 points per frame instead of all 39204. Both steps are odd, so the
      // points fall on either half of the doubled pixels.
      for (int py = 0; py < cell; py += 7) {
        for (int px = 0; px < cell; px += 5) {
          ASSERT_EQ(sheet.pixels[static_cast<std::size_t>((y + py) * sheet.width + x + px)],
                    frame.at(px / 2, py / 2));
        }
      }
    }
    const JsonValue* meta = json->Find("meta");
    ASSERT_TRUE(meta && meta->kind == JsonValue::Kind::kObject);
    EXPECT_EQ(Text(*meta, "app"), "brixo");
    EXPECT_FALSE(Text(*meta, "version").empty());
    EXPECT_EQ(Text(*meta, "image"), "../sheet.png");
    EXPECT_EQ(Text(*meta, "scale"), "2");
    const JsonValue* size = meta->Find("size");
    ASSERT_TRUE(size);
    EXPECT_EQ(Number(*size, "w"), sheet.width);
    EXPECT_EQ(Number(*size, "h"), sheet.height);
  }
}

TEST_F(ExportTest, FrameFileTakesTheStartupPaletteOrTheOneNamed) {
  WriteBytes("HERO.FME", interop::EncodeFme(pack_.slots[4]));
  format::Palette startup{};
  // Entry 17 starts at byte 51; only its red is set. It is the index slot 5 uses, so the exported
  // red of 162 (160 | 2) shows which palette was taken.
  startup[3 * 17] = 40;
  WriteBytes("ridaviz.pal", std::vector<std::uint8_t>(startup.begin(), startup.end()));
  const CommandResult run = RunCommand({"export", "hero.fme", "--png", "out", "--crop"});
  ASSERT_EQ(run.status, 0) << run.err;
  const png::IndexedImage image = ReadPng("out/HERO.png");
  EXPECT_EQ(image.width, 58);  // the frame file holds the extent only
  EXPECT_EQ(image.height, 87);
  EXPECT_EQ(image.pixels[0], 17);
  EXPECT_EQ(image.palette[17][0], interop::ToEightBit(40));

  // Second run over the same output, hence --force. Without --crop the picture is the whole 99 x
  // 99 grid, and --palette wins over the ridaviz.pal still lying there.
  ASSERT_EQ(
      RunCommand({"export", "HERO.FME", "--png", "out", "--force", "--palette", "3.PAC"}).status,
      0);
  const png::IndexedImage whole = ReadPng("out/HERO.png");
  EXPECT_EQ(whole.width, 99);
  EXPECT_EQ(whole.palette[17][1], interop::ToEightBit(pack_.palette[3 * 17 + 1]));
}

TEST_F(ExportTest, PaletteBecomesAnImageOfItsIndices) {
  WriteBytes("GAME.PAL", std::vector<std::uint8_t>(pack_.palette.begin(), pack_.palette.end()));
  ASSERT_EQ(RunCommand({"export", "GAME.PAL", "--png", ".", "--scale", "2"}).status, 0);
  const png::IndexedImage image = ReadPng("GAME.png");
  ASSERT_EQ(image.width, 32);
  EXPECT_EQ(image.pixels[0], 0);
  EXPECT_EQ(image.pixels[2 * 32 + 2], 17);  // (1, 1) of the 16 x 16 grid
  EXPECT_EQ(image.pixels.back(), 255);
  EXPECT_EQ(image.palette[255][0], interop::ToEightBit(pack_.palette[765]));
}

TEST_F(ExportTest, ExistingOutputsAreKeptWithoutForce) {
  std::filesystem::create_directory("out");
  WriteBytes("out/5.png", {1, 2, 3});
  // Only one of the four PNGs exists and a.gif does not, yet nothing may be written: outputs are
  // checked before the first is made.
  const CommandResult run = RunCommand({"export", "3.PAC", "--png", "out", "--gif", "a.gif"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("out/5.png"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("exists"), std::string::npos) << run.err;
  EXPECT_EQ(ListDirectory("out"), std::vector<std::string>{"5.png"}) << "nothing written";
  EXPECT_FALSE(std::filesystem::exists("a.gif"));
  EXPECT_EQ(ReadBytes("out/5.png"), (std::vector<std::uint8_t>{1, 2, 3}));

  ASSERT_EQ(RunCommand({"export", "3.PAC", "--png", "out", "--force"}).status, 0);
  ExpectSlotImage(ReadPng("out/5.png"), 5);
  EXPECT_EQ(ListDirectory("out").size(), 4u) << "no temporary files left";
}

TEST_F(ExportTest, FailuresNameTheFileAndTheReason) {
  std::vector<std::uint8_t> damaged = format::EncodePack(pack_);
  // Slots end at 32, so 40 is out of range. The record was slot 1's, which is why d4 ends up
  // without 1.png, and the run exits with 1 although the other frames are written.
  damaged[19] = 40;  // the first record's slot
  WriteBytes("4.PAC", damaged);
  WriteBytes("7.PAC", format::EncodePack(format::Pack{}));
  const struct {
    std::vector<std::string> args;
    int status;
    const char* file;
    const char* reason;
  } cases[] = {
      {{"export", "9.PAC", "--png", "out"}, 1, "9.PAC", "No such file"},
      {{"export", "7.PAC", "--png", "out"}, 1, "7.PAC", "no used slot"},
      {{"export", "4.PAC", "--png", "d4"}, 1, "4.PAC", "slot 40"},
  };
  for (const auto& c : cases) {
    const CommandResult run = RunCommand(c.args);
    EXPECT_EQ(run.status, c.status) << c.file;
    EXPECT_NE(run.err.find(c.file), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
  }
  // The damaged pack's readable frames are still written.
  EXPECT_EQ(ListDirectory("d4"), (std::vector<std::string>{"2.png", "32.png", "5.png"}));
}

TEST_F(ExportTest, UsageErrorsExitTwoAndWriteNothing) {
  // None of GAME.PAL, 4.PAC and 3.TXT exists, yet the status is 2 and not the 1 of a missing file:
  // a wrong command line must be reported ahead of a missing source.
  const std::vector<std::vector<std::string>> cases = {
      {"export", "3.PAC"},
      {"export", "--png", "out"},
      {"export", "3.PAC", "4.PAC", "--png", "out"},
      {"export", "3.PAC", "--png"},
      {"export", "3.PAC", "--png", "out", "--bogus"},
      {"export", "3.PAC", "--png", "out", "--png", "again"},
      {"export", "3.PAC", "--gif", "a.gif", "--crop"},
      {"export", "3.PAC", "--gif", "a.gif", "--range", "0-4"},
      {"export", "3.PAC", "--gif", "a.gif", "--range", "5-"},
      {"export", "3.PAC", "--png", "out", "--scale", "0"},
      {"export", "3.PAC", "--png", "out", "--transparent", "256"},
      {"export", "3.PAC", "--png", "out", "--data", "a.json"},
      {"export", "3.PAC", "--sheet", "s.png", "--sheet-type", "diagonal"},
      {"export", "3.TXT", "--png", "out"},
      {"export", "GAME.PAL", "--gif", "a.gif"},
  };
  for (const auto& args : cases) {
    const CommandResult run = RunCommand(args);
    EXPECT_EQ(run.status, 2) << args.back();
    EXPECT_NE(run.err.find("brixo export --help"), std::string::npos) << run.err;
  }
  EXPECT_EQ(ListDirectory("."), std::vector<std::string>{"3.PAC"});
  const CommandResult help = RunCommand({"export", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: brixo export"), std::string::npos);
}

}  // namespace
}  // namespace brixo::test
