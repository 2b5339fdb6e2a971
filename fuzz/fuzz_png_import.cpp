// Fuzz target of the PNG import: the input is a whole image file, decoded as
// `brixo import` decodes a frame's image (any PNG of at most 99 x 99). Mutations
// rarely keep a chunk's CRC right and libpng stops at a wrong one, so the
// CRCs are made right first and the mutated content reaches the decoder. A
// refusal must say why; an image taken must fit a frame with a colour per
// pixel, an indexed one an index per pixel and at most 256 colours, and its
// indices and colours must encode to a PNG that decodes to them again.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "format/frame.h"
#include "interop/picture.h"
#include "png/indexed_png.h"
#include "require.h"

namespace {

std::uint32_t Big32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) << 24 |
         static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

// The file with the CRC of every whole chunk after the signature made right.
std::vector<std::uint8_t> WithRightCrcs(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  std::size_t at = 8;  // the signature
  while (at + 12 <= bytes.size()) {
    const std::uint32_t length = Big32(bytes, at);
    if (length > bytes.size() - at - 12) break;
    const auto crc =
        static_cast<std::uint32_t>(crc32(0, bytes.data() + at + 4, static_cast<uInt>(length + 4)));
    for (std::size_t i = 0; i < 4; ++i) {
      bytes[at + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    }
    at += 12 + length;
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brixo::interop;
  using brixo::format::kFrameCells;
  using brixo::format::kFrameSide;
  using brixo::fuzz::Require;
  std::string error;
  const std::vector<std::uint8_t> file = WithRightCrcs(data, size);
  const std::optional<Picture> picture =
      DecodePngPicture(file, kFrameSide, kFrameSide, kFrameCells, &error);
  if (!picture) {
    Require(!error.empty(), "a refused image says why");
    return 0;
  }
  const auto pixels = static_cast<std::size_t>(picture->width) * picture->height;
  Require(picture->width >= 1 && picture->width <= kFrameSide && picture->height >= 1 &&
              picture->height <= kFrameSide,
          "an image taken fits a frame");
  Require(picture->rgba.size() == pixels, "an image taken has one colour per pixel");
  if (!picture->indexed) return 0;
  Require(picture->indices.size() == pixels && !picture->palette.empty() &&
              picture->palette.size() <= 256,
          "an indexed image has one index per pixel and 1 to 256 colours");

  // The indices and colour table, written as an indexed PNG, read back the same.
  brixo::png::IndexedImage image;
  image.width = picture->width;
  image.height = picture->height;
  image.pixels = picture->indices;
  image.palette = picture->palette;
  image.offset = picture->offset;
  const std::optional<std::vector<std::uint8_t>> encoded =
      brixo::png::EncodeIndexedPng(image, std::nullopt, &error);
  if (!encoded) {
    // libpng writes no index beyond the colour table.
    const std::uint8_t highest = *std::max_element(image.pixels.begin(), image.pixels.end());
    Require(highest >= image.palette.size(), "an image whose indices are its colours encodes");
    return 0;
  }
  const std::optional<Picture> again =
      DecodePngPicture(*encoded, kFrameSide, kFrameSide, kFrameCells, &error);
  Require(again && again->indexed && again->width == image.width && again->height == image.height &&
              again->indices == image.pixels && again->palette == image.palette,
          "decode, encode and decode give the same indices and colours");
  return 0;
}
