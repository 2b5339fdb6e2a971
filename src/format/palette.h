// Palettes as plain values, and the palette file: 256 entries of red, green
// and blue, one byte each, entry 0 first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace brixo::format {

inline constexpr int kPaletteEntries = 256;
inline constexpr std::size_t kPaletteBytes = 3 * kPaletteEntries;
static_assert(kPaletteBytes == 768);

// Entry i at bytes 3i (red), 3i + 1 (green), 3i + 2 (blue); 6-bit levels.
// These bytes are also the palette's form in a file.
using Palette = std::array<std::uint8_t, kPaletteBytes>;

// A 6-bit level spread over 8 bits, (v << 2) | (v >> 4), so that 0 stays 0
// and 63 becomes 255. A level above 63 counts by its low six bits, as the
// display's colour table takes it.
constexpr std::uint8_t EightBitLevel(std::uint8_t level) {
  const int v = level & 63;
  return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

// The palette that 768 bytes of a file hold: a pack's last 768 bytes, or the
// first 768 of a palette file. Every palette read from a file passes here.
Palette DecodePalette(std::span<const std::uint8_t, kPaletteBytes> bytes);

// A palette file: its first 768 bytes (what follows is ignored); nothing
// when the file is shorter than that.
std::optional<Palette> DecodePalFile(std::span<const std::uint8_t> bytes);

// The standard VGA default 256-colour palette the video BIOS loads on a mode
// set: the display's colours before any file is read.
const Palette& VgaDefaultPalette();

}  // namespace brixo::format
