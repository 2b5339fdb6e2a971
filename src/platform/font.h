// The kit's built-in text font: 8 x 14 glyphs for printable ASCII.
#pragma once

#include <array>
#include <cstdint>

namespace brixo::platform {

// One glyph: 14 rows from the top, bit 7 of a row is its leftmost pixel.
using GlyphRows = std::array<std::uint8_t, 14>;

// The glyph of a character code; codes without a glyph (0, controls, 127 and
// above) give a blank glyph.
const GlyphRows& FontGlyph(unsigned char code);

}  // namespace brixo::platform
