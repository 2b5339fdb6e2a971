// Pictures as other tools save them: any PNG (indexed, greyscale, RGB, with
// or without alpha) read into one form, with the crop position and the title
// the editor's own exports carry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brixo::interop {

// One pixel as 8-bit red, green, blue and alpha (0 = fully see-through).
using Rgba = std::array<std::uint8_t, 4>;

// A picture read from a file. Every picture has its colours in `rgba`; an
// indexed one also has its `indices` and the colour table they refer to.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Rgba> rgba;  // row by row from the top
  bool indexed = false;
  std::vector<std::uint8_t> indices;                 // with `indexed`, row by row
  std::vector<std::array<std::uint8_t, 3>> palette;  // with `indexed`, in entry order
  // Where the picture's top left pixel sits in the frame it was cut from
  // (a PNG's oFFs chunk in pixels, else the offset of ImageMagick's caNv
  // chunk), when the file says so.
  std::optional<std::array<int, 2>> offset;
  // A PNG's "Title" in UTF-8 (an iTXt as it is, a tEXt or zTXt from Latin-1).
  std::optional<std::string> title;
  // The frames an animated PNG says it holds (its acTL), 0 for a still one,
  // and whether its still image is the first of them (an fcTL before its
  // image data) rather than an image of its own that players skip.
  int animation_frames = 0;
  bool still_is_first_frame = false;
};

// Decodes a PNG of at most max_width x max_height pixels, and at most
// max_pixels in all (its pixels are in memory several times over). 16-bit levels are
// cut to 8 bits, greyscale becomes grey RGB, a tRNS chunk becomes alpha.
// Nothing (and *error set, naming why) for a file that is not a PNG, is
// larger than allowed, or is damaged.
std::optional<Picture> DecodePngPicture(std::span<const std::uint8_t> bytes, int max_width,
                                        int max_height, std::size_t max_pixels, std::string* error);

}  // namespace brixo::interop
