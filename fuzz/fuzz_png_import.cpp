// Fuzz target of the PNG import: the input is a whole image file, decoded as
// `brixo import` decodes it (an indexed PNG of at most 99 x 99). A refusal
// must say why; an image taken must have its stated size, a pixel per cell
// and at most 256 colours, and must encode to a PNG that decodes to the same
// image again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "format/frame.h"
#include "interop/png_io.h"
#include "require.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brixo::interop;
  using brixo::format::kFrameSide;
  using brixo::fuzz::Require;
  std::string error;
  const std::optional<IndexedImage> image =
      DecodeIndexedPng(std::span<const std::uint8_t>(data, size), kFrameSide, kFrameSide, &error);
  if (!image) {
    Require(!error.empty(), "a refused image says why");
    return 0;
  }
  Require(image->width >= 1 && image->width <= kFrameSide && image->height >= 1 &&
              image->height <= kFrameSide,
          "an image taken fits a frame");
  Require(image->pixels.size() == static_cast<std::size_t>(image->width) * image->height,
          "an image taken has one index per pixel");
  Require(!image->palette.empty() && image->palette.size() <= 256,
          "an image taken has 1 to 256 colours");

  const std::optional<std::vector<std::uint8_t>> encoded =
      EncodeIndexedPng(*image, std::nullopt, &error);
  if (!encoded) {
    // libpng writes no index beyond the colour table.
    const std::uint8_t highest = *std::max_element(image->pixels.begin(), image->pixels.end());
    Require(highest >= image->palette.size(), "an image whose indices are its colours encodes");
    return 0;
  }
  const std::optional<IndexedImage> again =
      DecodeIndexedPng(*encoded, kFrameSide, kFrameSide, &error);
  Require(again && again->width == image->width && again->height == image->height &&
              again->pixels == image->pixels && again->palette == image->palette,
          "decode, encode and decode give the same image");
  return 0;
}
