// The standard VGA default palette, built from its three parts: the EGA
// colours, the grey ramp and nine hue wheels.
#include <array>
#include <cstddef>

#include "format/palette.h"

namespace brixo::format {
namespace {

// One 24-colour hue wheel from blue over magenta, red, yellow, green and cyan
// back towards blue, with the five levels `low` .. `high` of one block.
void FillHueWheel(Palette& palette, int first, const std::array<int, 5>& levels) {
  // Per entry of the wheel: the level index of red, green and blue.
  for (int i = 0; i < 24; ++i) {
    const int step = i % 4;
    int r = 0;
    int g = 0;
    int b = 0;
    switch (i / 4) {
      case 0:
        r = step, g = 0, b = 4;
        break;
      case 1:
        r = 4, g = 0, b = 4 - step;
        break;
      case 2:
        r = 4, g = step, b = 0;
        break;
      case 3:
        r = 4 - step, g = 4, b = 0;
        break;
      case 4:
        r = 0, g = 4, b = step;
        break;
      default:
        r = 0, g = 4 - step, b = 4;
        break;
    }
    const auto at = static_cast<std::size_t>(3 * (first + i));
    palette[at] = static_cast<std::uint8_t>(levels[static_cast<std::size_t>(r)]);
    palette[at + 1] = static_cast<std::uint8_t>(levels[static_cast<std::size_t>(g)]);
    palette[at + 2] = static_cast<std::uint8_t>(levels[static_cast<std::size_t>(b)]);
  }
}

Palette MakeDefaultVgaPalette() {
  Palette palette{};
  // The 16 EGA colours: bit 0 blue, bit 1 green, bit 2 red, bit 3 bright;
  // colour 6 is brown (half green) as on every VGA.
  for (int i = 0; i < 16; ++i) {
    const int base = (i & 8) != 0 ? 21 : 0;
    const auto at = static_cast<std::size_t>(3 * i);
    palette[at] = static_cast<std::uint8_t>(base + ((i & 4) != 0 ? 42 : 0));
    palette[at + 1] = static_cast<std::uint8_t>(base + ((i & 2) != 0 ? 42 : 0));
    palette[at + 2] = static_cast<std::uint8_t>(base + ((i & 1) != 0 ? 42 : 0));
  }
  palette[3 * 6 + 1] = 21;
  // The grey ramp, 16 steps from black to white.
  constexpr std::array<int, 16> kGrey = {0,  5,  8,  11, 14, 17, 20, 24,
                                         28, 32, 36, 40, 45, 50, 56, 63};
  for (std::size_t i = 0; i < kGrey.size(); ++i) {
    for (std::size_t c = 0; c < 3; ++c)
      palette[3 * (16 + i) + c] = static_cast<std::uint8_t>(kGrey[i]);
  }
  // Nine hue wheels: high, medium and low intensity, each at high, moderate
  // and low saturation. Entries 248..255 stay black.
  constexpr std::array<std::array<int, 5>, 9> kLevels = {{
      {0, 16, 31, 47, 63},
      {31, 39, 47, 55, 63},
      {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},
      {14, 17, 21, 24, 28},
      {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},
      {8, 10, 12, 14, 16},
      {11, 12, 13, 15, 16},
  }};
  for (std::size_t block = 0; block < kLevels.size(); ++block) {
    FillHueWheel(palette, 32 + 24 * static_cast<int>(block), kLevels[block]);
  }
  return palette;
}

}  // namespace

const Palette& VgaDefaultPalette() {
  static const Palette palette = MakeDefaultVgaPalette();
  return palette;
}

}  // namespace brixo::format
