// Fuzz target of the import's image reader: the input is a whole PNG or GIF
// file as brixo import reads it. It goes through the image reader (oFFs
// placement, GIF coalescing) and every picture it gives through the colour
// matcher. Every picture must hold exactly its width x height pixels and fit
// the frame at its place. Sprite-sheet data has its own target.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "interop/colour_match.h"
#include "interop/import_sources.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

// A palette of distinct colours, so that both exact and nearest matches occur.
brixo::format::Palette TestPalette() {
  brixo::format::Palette palette{};
  for (std::size_t i = 0; i < 256; ++i) {
    palette[3 * i] = static_cast<std::uint8_t>(i & 63);
    palette[3 * i + 1] = static_cast<std::uint8_t>(21 * (i >> 6));
    palette[3 * i + 2] = static_cast<std::uint8_t>((5 * i) & 63);
  }
  return palette;
}

void CheckPicture(const brixo::interop::Placed& placed) {
  const brixo::interop::Picture& p = placed.picture;
  const std::size_t cells = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
  Check(p.rgba.size() == cells);
  Check(!p.indexed || p.indices.size() == cells);
  Check(placed.left >= 0 && placed.top >= 0);
  Check(placed.left + p.width <= brixo::format::kFrameSide);
  Check(placed.top + p.height <= brixo::format::kFrameSide);
  static const brixo::format::Palette palette = TestPalette();
  for (bool nearest : {false, true}) {
    brixo::interop::MatchRules rules;
    rules.nearest = nearest;
    const brixo::interop::Matched matched = brixo::interop::MatchColours(p, palette, rules);
    Check(matched.indices.size() == cells);
    Check(matched.first_few.size() <= brixo::interop::kShownUnmatched);
    Check(nearest ? matched.unmatched == 0 : matched.moved == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  std::string error;
  const auto input = brixo::interop::ReadImageInput(bytes, &error);
  Check(input.has_value() || !error.empty());
  if (input) {
    for (const auto& placed : input->frames) CheckPicture(placed);
  }
  return 0;
}
