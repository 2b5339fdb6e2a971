// The body of a fuzz target of one palette parser of `brixo palette`: a
// refusal must say why; a palette taken must hold 6-bit levels, and written
// in the parser's own format it must read back the same.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "interop/palette_formats.h"
#include "require.h"

namespace brixo::fuzz {

using PaletteParser = std::optional<interop::Palette> (*)(std::span<const std::uint8_t>,
                                                          std::string*);

inline void CheckPaletteParser(PaletteParser parse, interop::PaletteFormat format,
                               const std::uint8_t* data, std::size_t size) {
  std::string error;
  const std::optional<interop::Palette> palette =
      parse(std::span<const std::uint8_t>(data, size), &error);
  if (!palette) {
    Require(!error.empty(), "a refused palette says why");
    return;
  }
  Require(std::all_of(palette->begin(), palette->end(), [](std::uint8_t v) { return v <= 63; }),
          "a palette taken holds 6-bit levels");
  const std::vector<std::uint8_t> written = interop::WritePalette(*palette, format, "fuzz");
  const std::optional<interop::Palette> again = parse(written, &error);
  Require(again && *again == *palette, "a palette written in its format reads back the same");
}

}  // namespace brixo::fuzz
