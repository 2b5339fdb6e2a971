// Fuzz target of the palette file reader: the input is the whole .PAL file.
// A file of at least 768 bytes becomes the palette (with the panel colours
// kept); a shorter one changes nothing. The reader draws nothing and stores
// nothing: the screen, the frame being edited and every slot must be as
// before.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "files/pal_file.h"
#include "format/fme.h"
#include "format/pac.h"
#include "reader_rig.h"
#include "state/editor.h"

namespace brixo::fuzz {
namespace {

using namespace format;

// Byte offset of the first entry kept out of the palette, at three levels an entry: with entries
// 254 and 255 held back it is 762, which leaves 6 of the 768 bytes for SavedUiEntries.
constexpr int kPaletteOffsetUi = 3 * kPanelGrey;

struct PalTarget {
  ReaderRig& rig;
  Grid base;
};

PalTarget& Target() {
  // Built once on the first call and never freed, so one rig and base frame serve every input.
  static PalTarget* target = [] {
    ReaderRig& rig = Rig();
    auto* t = new PalTarget{rig, BaseFrame()};
    Editor& ed = rig.ed();
    ed.store.CurrentFrame = 1;
    rig.EditFrame(t->base);
    // Must match the FUZZ.PAL that each input is written to.
    ed.files.PalName = "FUZZ";
    rig.TakeReference();  // no region may change
    return t;
  }();
  return *target;
}

// The last two arguments are copies taken ahead of the read; a short file is judged against them,
// a long one against its own bytes.
void CheckInput(PalTarget& t, std::span<const std::uint8_t> file,
                const platform::PaletteArray& palette, const ColourState& before) {
  ReaderRig& rig = t.rig;
  const Editor& ed = rig.ed();
  rig.CheckRegister();
  rig.CheckScreen();
  rig.CheckFrameShown();

  const ColourState& colour = ed.colour;
  // A file of 767 bytes takes the other branch. A file byte of 200 must arrive as level 8, its low
  // 6 bits.
  if (file.size() >= kPaletteBytes) {
    Require(std::equal(file.begin(), file.begin() + kPaletteOffsetUi, colour.PaletteBytes.begin(),
                       LevelFromFile),
            "the palette is the file's first 768 bytes, each level's low 6 bits");
    Require(std::equal(file.begin() + kPaletteOffsetUi,
                       file.begin() + static_cast<std::ptrdiff_t>(kPaletteBytes),
                       colour.SavedUiEntries.begin(), LevelFromFile),
            "the file's entries 254 and 255 are kept for the next save");
  } else {
    Require(colour.PaletteBytes == palette, "a short palette file changes nothing");
    Require(colour.SavedUiEntries == before.SavedUiEntries,
            "a short palette file keeps the saved entries");
  }
  // Holds even when the file gives the current colour new levels, so these three may then differ
  // from PaletteBytes.
  Require(colour.CurrentColour == before.CurrentColour && colour.CurrentRed == before.CurrentRed &&
              colour.CurrentGreen == before.CurrentGreen &&
              colour.CurrentBlue == before.CurrentBlue,
          "a palette file keeps the current colour and its levels");
  Require(std::equal(t.base.begin(), t.base.end(), ed.grid.WorkGrid.begin()),
          "a palette file leaves the frame alone");

  const StoreImage& store = rig.ReadStore();
  const SlotFlags unchanged = rig.CheckStore(store);
  // Slots count from 1, so element 0 is skipped.
  Require(std::all_of(unchanged.begin() + 1, unchanged.end(), [](bool u) { return u; }),
          "a palette file leaves every slot alone");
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
  PalTarget& t = Target();
  brixo::Editor& ed = t.rig.ed();
  t.rig.WriteInput("FUZZ.PAL", data, size);
  // Nothing here resets the palette between inputs, so a short file is checked against what
  // earlier inputs left; both copies must be taken before Run.
  const brixo::platform::PaletteArray palette = ed.colour.PaletteBytes;
  const brixo::ColourState before = ed.colour;
  t.rig.Run(brixo::ReadPalFile, "the palette reader ran to its end");
  CheckInput(t, std::span<const std::uint8_t>(data, size), palette, before);
  return 0;
}
