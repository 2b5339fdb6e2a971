// The body of a fuzz target of one palette parser of `brixo palette`: a
// refusal must say why; a palette taken must hold 6-bit levels, and written
// in the parser's own format it must read back the same.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

#include "interop/palette_formats.h"
#include "require.h"

namespace brixo::fuzz {

using PaletteParser = std::optional<interop::ListedPalette> (*)(std::span<const std::uint8_t>,
                                                                std::string*);

// The palettes whose written file has been read back already. The writer and
// the parser are pure functions of the palette, so a palette that read back
// once reads back every time: most mutations change a comment, a name or a
// blank and give a palette seen before, and its round trip (a whole file
// written and parsed again) would only repeat. Held to a bounded number.
class RoundTripped {
 public:
  // Whether `palette` is new here; it is remembered from now on.
  bool Insert(const format::Palette& palette) {
    if (seen_.size() >= kMost) seen_.clear();
    return seen_.emplace(reinterpret_cast<const char*>(palette.data()), palette.size()).second;
  }

 private:
  static constexpr std::size_t kMost = 1 << 14;
  std::unordered_set<std::string> seen_;
};

inline void CheckPaletteParser(PaletteParser parse, interop::PaletteFormat format,
                               const std::uint8_t* data, std::size_t size) {
  static RoundTripped round_tripped;
  std::string error;
  const std::optional<interop::ListedPalette> listed =
      parse(std::span<const std::uint8_t>(data, size), &error);
  if (!listed) {
    Require(!error.empty(), "a refused palette says why");
    return;
  }
  Require(listed->colours >= 1 && listed->colours <= interop::kPaletteEntries,
          "a palette taken lists 1 to 256 colours");
  const format::Palette* palette = &listed->palette;
  Require(std::all_of(palette->begin(), palette->end(), [](std::uint8_t v) { return v <= 63; }),
          "a palette taken holds 6-bit levels");
  if (!round_tripped.Insert(*palette)) return;
  const std::vector<std::uint8_t> written = interop::WritePalette(*palette, format, "fuzz");
  const std::optional<interop::ListedPalette> again = parse(written, &error);
  Require(again && again->palette == *palette,
          "a palette written in its format reads back the same");
}

}  // namespace brixo::fuzz
