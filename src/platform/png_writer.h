// Writes the screen as an 8-bit indexed PNG: pixel = palette index, PLTE =
// the 256 DAC entries with each 6-bit level v written as (v << 2) | (v >> 4).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "format/palette.h"
#include "platform/display.h"

namespace brixo::platform {

// 8-bit level of a 6-bit DAC level.
constexpr std::uint8_t ExpandLevel(std::uint8_t v) { return format::EightBitLevel(v); }

// Writes width x height indices (row by row) with the palette; true on success.
bool WriteIndexedPng(const std::string& path, int width, int height,
                     std::span<const std::uint8_t> indices, const PaletteArray& dac,
                     std::string* error);

// The display's current screen; false (and an error) in text mode.
bool WriteScreenshot(const std::string& path, const Display& display, std::string* error);

}  // namespace brixo::platform
