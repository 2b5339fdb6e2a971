// Indexed PNG images as bytes, through libpng: the screenshots' and the
// converters' one writer (the converters read pictures back with
// DecodePngPicture, interop/picture.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brixo::png {

// An image of palette indices, row by row from the top, with its colour
// table of 8-bit levels in entry order.
struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  std::vector<std::array<std::uint8_t, 3>> palette;
  // Written as an oFFs chunk in pixels: where the image sits in its frame.
  std::optional<std::array<int, 2>> offset;
  // UTF-8, written as a "Title" text chunk when not empty: tEXt holding
  // `title_latin1` when the title has a Latin-1 form (the caller's to give),
  // else iTXt in UTF-8.
  std::string title;
  std::optional<std::string> title_latin1;
};

// The bytes of an 8-bit indexed PNG of the image: every palette entry in
// order, the pixels unchanged, and, when `transparent` names an index, a tRNS
// chunk that makes that index alone see-through; the image's offset and title
// as oFFs and tEXt (or iTXt) chunks. Nothing (and *error set)
// when libpng fails.
std::optional<std::vector<std::uint8_t>> EncodeIndexedPng(const IndexedImage& image,
                                                          std::optional<int> transparent,
                                                          std::string* error);

}  // namespace brixo::png
