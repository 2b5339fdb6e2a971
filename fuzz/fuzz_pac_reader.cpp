// Fuzz target of the pack file reader: the input is the whole .PAC file,
// read as start-up and Load read a pack, into emptied slots. Besides the
// editor's invariants, every slot must hold what the file's records say (a
// record this editor cannot hold is skipped, a record cut short ends the
// read), and the title and palette must be the file's.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "edit/grid.h"
#include "files/file_names.h"
#include "files/pac_file.h"
#include "format/fme.h"
#include "format/pac.h"
#include "reader_rig.h"
#include "state/editor.h"

namespace brixo::fuzz {
namespace {

using namespace format;

constexpr int kPackNumber = 1;
constexpr int kPaletteOffsetUi = 3 * kPanelGrey;

// What one slot must hold after the read.
struct SlotModel {
  bool in_use = false;
  std::int16_t top = 0, bottom = 0, left = 0, right = 0;
  std::int32_t last_word = 0;
  Grid cells;  // cells 0..9800 of a slot in use
};

// The slots as the file's records describe them, each slot taking its last
// record that fits: a slot 1..32, an extent inside the frame whose size the
// block's own header repeats, a block of at most the largest size that holds
// the image. A record that runs past the records' end (the palette's start,
// or the part of the file the reader takes in) ends the read.
std::array<SlotModel, kSlots + 1> ModelSlots(std::span<const std::uint8_t> file) {
  std::array<SlotModel, kSlots + 1> slots{};
  const auto length = static_cast<std::int64_t>(file.size());
  if (file.size() < kPacHeaderBytes + kPaletteBytes) return slots;
  // A pack holds 32 slots: records past the 32nd are not read.
  const int count = std::min<int>(Le16(file, kTitleBytes), kSlots);
  const std::int64_t end =
      std::min<std::int64_t>(static_cast<std::int64_t>(kLargestPacBytes),
                             length - static_cast<std::int64_t>(kPaletteBytes));
  constexpr auto kRecordHeader = static_cast<std::int64_t>(kRecordHeaderBytes);
  std::int64_t at = kPacHeaderBytes;
  for (int index = 1; index <= count; ++index) {
    if (at + kRecordHeader > end) break;
    const auto p = static_cast<std::size_t>(at);
    const int slot = Le16(file, p);
    const std::int16_t top = Le16(file, p + 2), bottom = Le16(file, p + 4);
    const std::int16_t left = Le16(file, p + 6), right = Le16(file, p + 8);
    const std::int32_t n = Le32(file, p + 10);
    const std::int64_t block_bytes = 2 * static_cast<std::int64_t>(n) + 2;
    if (block_bytes <= 0 || at + kRecordHeader + block_bytes > end) break;
    const std::span<const std::uint8_t> block =
        file.subspan(p + kRecordHeaderBytes, static_cast<std::size_t>(block_bytes));
    at += kRecordHeader + block_bytes;

    auto in_frame = [](int v) { return v >= 0 && v < kFrameSide; };
    if (slot < 1 || slot > kSlots || !in_frame(top) || !in_frame(bottom) || !in_frame(left) ||
        !in_frame(right) || left > right || top > bottom || n > kLargestBlockLastWord) {
      continue;
    }
    const int w = right - left + 1;
    const int h = bottom - top + 1;
    if (block.size() < static_cast<std::size_t>(4 + w * h) || Le16(block, 0) != w - 1 ||
        Le16(block, 2) != h - 1) {
      continue;
    }
    SlotModel& model = slots[static_cast<std::size_t>(slot)];
    model = SlotModel{true, top, bottom, left, right, n, Grid(kGridCells, 0)};
    for (int y = top; y <= bottom; ++y) {
      for (int x = left; x <= right; ++x) {
        model.cells[static_cast<std::size_t>(y * kFrameSide + x)] =
            block[static_cast<std::size_t>(4 + (y - top) * w + (x - left))];
      }
    }
  }
  return slots;
}

ReaderRig& Target() {
  static ReaderRig* rig = [] {
    ReaderRig& r = Rig();
    for (int slot = 1; slot <= kSlots; ++slot) r.EmptySlot(slot);
    Editor& ed = r.ed();
    ed.store.CurrentFrame = 1;
    ed.files.FileNumber = kPackNumber;
    r.AllowFrameDrawing();
    const Rect& title = ed.layout.ButtonRects[3];
    r.AllowDrawing(title.x1, title.y1, title.x2, title.y2);
    r.TakeReference();
    return &r;
  }();
  return *rig;
}

void CheckPalette(const Editor& ed, std::span<const std::uint8_t> file,
                  const platform::PaletteArray& palette, const std::array<std::uint8_t, 6>& saved) {
  const ColourState& colour = ed.colour;
  if (file.size() >= kPacHeaderBytes + kPaletteBytes) {
    const auto tail = file.last(kPaletteBytes);
    Require(std::equal(tail.begin(), tail.begin() + kPaletteOffsetUi, colour.PaletteBytes.begin(),
                       LevelFromFile),
            "the palette is the file's last 768 bytes, each level's low 6 bits");
    Require(std::equal(tail.begin() + kPaletteOffsetUi, tail.end(), colour.SavedUiEntries.begin(),
                       LevelFromFile),
            "the file's entries 254 and 255 are kept for the next save");
  } else {
    Require(std::equal(palette.begin(), palette.begin() + kPaletteOffsetUi,
                       colour.PaletteBytes.begin()),
            "a pack without a palette leaves the palette alone");
    Require(colour.SavedUiEntries == saved, "a pack without a palette keeps the saved entries");
  }
  const auto c = static_cast<std::size_t>(3 * colour.CurrentColour);
  Require(colour.CurrentRed == colour.PaletteBytes[c] &&
              colour.CurrentGreen == colour.PaletteBytes[c + 1] &&
              colour.CurrentBlue == colour.PaletteBytes[c + 2],
          "the current levels come from the palette read");
}

void CheckInput(ReaderRig& rig, std::span<const std::uint8_t> file, const std::string& title,
                const platform::PaletteArray& palette, const std::array<std::uint8_t, 6>& saved) {
  Editor& ed = rig.ed();
  rig.CheckRegister();
  rig.CheckScreen();
  rig.CheckFrameShown();
  Require(ed.store.CurrentFrame == 1, "a pack read ends on slot 1");
  const std::string expected_title =
      file.size() >= kPacHeaderBytes
          ? std::string(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(kTitleBytes))
          : title;
  Require(ed.files.PacTitle == expected_title, "the title is the file's first 17 bytes");
  CheckPalette(ed, file, palette, saved);

  const auto model = ModelSlots(file);
  const StoreImage& store = rig.ReadStore();
  const SlotFlags unchanged = rig.CheckStore(store);
  for (int slot = 1; slot <= kSlots; ++slot) {
    const SlotModel& m = model[static_cast<std::size_t>(slot)];
    const SlotRecord& info = ed.store.FrameInfo[static_cast<std::size_t>(slot)];
    Require(info.InUse == (m.in_use ? 1 : 0), "exactly the slots the file fills are in use");
    if (!m.in_use) {
      Require(unchanged[static_cast<std::size_t>(slot)],
              "a slot the file does not fill stays empty");
      continue;
    }
    Require(info.frame.top == m.top && info.frame.bottom == m.bottom && info.frame.left == m.left &&
                info.frame.right == m.right && info.frame.block_last_word == m.last_word,
            "a slot's record is the file's");
    const Grid words = store.GridWords(slot);
    Require(std::equal(m.cells.begin(), m.cells.end(), words.begin()),
            "a slot holds the file's frame");
  }
  const Grid& grid = ed.grid.WorkGrid;
  const Grid& first = model[1].cells;
  Require(first.empty()
              ? std::all_of(grid.begin(), grid.end(), [](std::int16_t v) { return v == 0; })
              : std::equal(first.begin(), first.end(), grid.begin()),
          "slot 1 is the frame being edited");
  rig.CheckRoundTrip();
}

}  // namespace
}  // namespace brixo::fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  brixo::fuzz::KeepPathsAbsolute(argc, argv);
  brixo::fuzz::Target();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brixo::fuzz;
  ReaderRig& rig = Target();
  brixo::Editor& ed = rig.ed();
  rig.WriteInput(brixo::PacFileName(kPackNumber), data, size);
  const std::string title = ed.files.PacTitle;
  const brixo::platform::PaletteArray palette = ed.colour.PaletteBytes;
  const std::array<std::uint8_t, 6> saved = ed.colour.SavedUiEntries;
  rig.Run([](brixo::Editor& e) { brixo::ReadPacFile(e, static_cast<std::int16_t>(kPackNumber)); },
          "the pack reader ran to its end");
  CheckInput(rig, std::span<const std::uint8_t>(data, size), title, palette, saved);

  // Back to empty slots and a blank frame for the next pack.
  rig.Run(brixo::ClearFrame, "the frame can be cleared");
  for (int slot = 1; slot <= brixo::kSlots; ++slot) {
    if (slot == 1 || ed.store.FrameInfo[static_cast<std::size_t>(slot)].InUse == 1) {
      rig.RestoreSlot(slot);
    }
  }
  ed.store.FrameCount = 0;
  ed.store.CurrentFrame = 1;
  return 0;
}
