// Reads back an indexed PNG written by the editor, for pixel checks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace brixo::test {

struct IndexedImage {
  int width = 0;
  int height = 0;
  int colour_type = -1;
  int bit_depth = 0;
  int interlace = -1;
  std::vector<std::uint8_t> pixels;                  // row by row
  std::vector<std::array<std::uint8_t, 3>> palette;  // PLTE entries
  std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// false when the file is missing or not a PNG.
bool ReadIndexedPng(const std::string& path, IndexedImage* image);

}  // namespace brixo::test
