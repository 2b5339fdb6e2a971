// Fuzz target of the format layer's palette file decoder: the input is a
// whole .PAL file. A file of at least 768 bytes is read as its first 768
// bytes, a shorter one not at all; the palette read back from its own bytes
// is the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "format/palette.h"
#include "require.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brixo::format;
  using brixo::fuzz::Require;
  const std::span<const std::uint8_t> bytes(data, size);
  const std::optional<Palette> palette = DecodePalFile(bytes);
  Require(palette.has_value() == (size >= kPaletteBytes),
          "a palette file is read when it holds 768 bytes");
  if (!palette) return 0;
  Require(std::equal(palette->begin(), palette->end(), bytes.begin()),
          "the palette is the file's first 768 bytes");
  Require(DecodePalFile(*palette) == palette, "a palette's own bytes read back the same");
  return 0;
}
