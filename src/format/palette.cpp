/*
 * Copies 768 palette bytes out of a file unchanged, levels above 63 included, checking a palette
 * file's length before taking the fixed-size span.
 */
#include "format/palette.h"

#include <algorithm>

namespace brixo::format {

Palette DecodePalette(std::span<const std::uint8_t, kPaletteBytes> bytes) {
  Palette palette;
  std::copy(bytes.begin(), bytes.end(), palette.begin());
  return palette;
}

std::optional<Palette> DecodePalFile(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kPaletteBytes) return std::nullopt;
  return DecodePalette(bytes.first<kPaletteBytes>());
}

}  // namespace brixo::format
