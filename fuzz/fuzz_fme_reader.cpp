// Fuzz target of the frame file reader, both forms: the input is the whole
// .FME file, and its compression word decides between raw and coded data.
// The file is read over a fixed frame in one slot; afterwards the cells the
// file cannot reach must still hold that frame, raw data must sit exactly
// where its layout puts it, and nothing else in the editor may change.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "files/fme_file.h"
#include "format/fme.h"
#include "format/pac.h"
#include "reader_rig.h"
#include "state/editor.h"

namespace brixo::fuzz {
namespace {

using namespace format;

constexpr int kSlot = 7;  // any slot but the first, which start-up shows
constexpr int kUnknown = -1;

struct FmeTarget {
  ReaderRig& rig;
  Grid base;
};

FmeTarget& Target() {
  static FmeTarget* target = [] {
    ReaderRig& rig = Rig();
    auto* t = new FmeTarget{rig, BaseFrame()};
    Editor& ed = rig.ed();
    ed.store.CurrentFrame = kSlot;
    rig.EditFrame(t->base);
    ed.files.FmeName = "FUZZ";
    rig.AllowFrameDrawing();
    rig.TakeReference();
    return t;
  }();
  return *target;
}

// What each cell must hold after the read, or kUnknown where the coded data
// may draw. Raw data: W columns of H bytes, each from the bottom up, from the
// frame's top left corner, W and H taken up to 99 and the data as far as the
// file holds it. Coded data: drawn only in its W columns (up to 98) centred
// in the frame, and never below the centred picture's bottom row.
std::vector<int> ExpectedCells(const Grid& base, std::span<const std::uint8_t> file) {
  std::vector<int> expected(base.begin(), base.begin() + kGridCells);
  if (file.size() < kFmeHeaderBytes) return expected;  // a short file changes nothing
  const int columns = Le16(file, 32);
  const int height = Le16(file, 36);
  const int compression = Le16(file, 40);
  const int coded_size = Le16(file, 44);
  file = file.first(std::min(file.size(), kLargestFmeBytes));

  if (compression == 0) {
    const int w = std::clamp(columns, 0, 99);
    const int h = std::clamp(height, 0, 99);
    const std::span<const std::uint8_t> data = file.subspan(kFmeHeaderBytes);
    const std::size_t count = std::min(static_cast<std::size_t>(w * h), data.size());
    for (std::size_t d = 0; d < count; ++d) {
      const int k = static_cast<int>(d) / h;
      const int j = static_cast<int>(d) % h;
      expected[static_cast<std::size_t>((h - 1 - j) * kFrameSide + k)] = data[d];
    }
    return expected;
  }
  const int w = std::clamp(columns, 0, 98);
  const int h = std::clamp(height, 0, 98);
  if (w == 0 || coded_size <= 0) return expected;
  const int off_x = RoundHalfEven(99 - w, 2);
  const int off_y = RoundHalfEven(99 - h, 2);
  for (int row = 0; row <= std::min(off_y + h, kFrameSide - 1); ++row) {
    for (int column = off_x + 1; column <= off_x + w; ++column) {
      expected[static_cast<std::size_t>(row * kFrameSide + column)] = kUnknown;
    }
  }
  return expected;
}

void CheckInput(FmeTarget& t, std::span<const std::uint8_t> file,
                const platform::PaletteArray& palette, const ColourState& colour) {
  ReaderRig& rig = t.rig;
  Editor& ed = rig.ed();
  rig.CheckRegister();
  rig.CheckScreen();
  rig.CheckFrameShown();
  Require(ed.store.CurrentFrame == kSlot, "the reader stays in the current slot");

  const std::vector<int> expected = ExpectedCells(t.base, file);
  bool any_used = false;
  for (int i = 0; i < kGridCells; ++i) {
    const int value = ed.grid.WorkGrid[i];
    if (expected[static_cast<std::size_t>(i)] != kUnknown) {
      Require(value == expected[static_cast<std::size_t>(i)],
              "the file's picture lands where its layout puts it, over the old frame");
    }
    any_used = any_used || value > 0;
  }
  Require(ed.store.FrameInfo[kSlot].InUse == (any_used ? 1 : 0),
          "the slot is in use exactly when its frame has a used cell");

  const StoreImage& store = rig.ReadStore();
  const SlotFlags unchanged = rig.CheckStore(store);
  for (int slot = 1; slot <= kSlots; ++slot) {
    if (slot != kSlot)
      Require(unchanged[static_cast<std::size_t>(slot)], "other slots are untouched");
  }
  const Grid words = store.GridWords(kSlot);
  Require(std::equal(words.begin(), words.end(), ed.grid.WorkGrid.begin()),
          "the frame read is stored in the current slot");

  Require(ed.colour.PaletteBytes == palette, "a frame file leaves the palette alone");
  Require(ed.colour.CurrentRed == colour.CurrentRed &&
              ed.colour.CurrentGreen == colour.CurrentGreen &&
              ed.colour.CurrentBlue == colour.CurrentBlue &&
              ed.colour.CurrentColour == colour.CurrentColour,
          "a frame file leaves the current colour alone");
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
  FmeTarget& t = Target();
  brixo::Editor& ed = t.rig.ed();
  t.rig.WriteInput("FUZZ.FME", data, size);
  const brixo::platform::PaletteArray palette = ed.colour.PaletteBytes;
  const brixo::ColourState colour = ed.colour;
  t.rig.Run(brixo::ReadFmeFile, "the frame reader ran to its end");
  CheckInput(t, std::span<const std::uint8_t>(data, size), palette, colour);
  t.rig.EditFrame(t.base);  // the next input is read over the same frame
  return 0;
}
