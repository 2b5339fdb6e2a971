// Animated GIF images from bytes, through giflib, as the whole pictures a
// viewer shows frame after frame.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "interop/picture.h"

namespace brixo::interop {

// An animation read from a GIF: one coalesced picture per frame, each the
// size of the GIF's screen, and each frame's delay.
struct GifReading {
  int width = 0;
  int height = 0;
  std::vector<Picture> frames;
  std::vector<int> delays_hundredths;  // one per frame; 0 without a control extension
};

// The most frames a GIF may hold to be read.
inline constexpr int kMostGifFrames = 1024;

// Decodes a GIF whose screen is at most max_width x max_height (a 0 x 0
// screen takes the first frame's size and place). Each frame is drawn over
// what the previous frames left, clipped to the screen, as its control
// extension says: its transparent index leaves the pixel below, and after
// it is shown its area is cleared to see-through (disposal 2) or put back as
// it was before (disposal 3). The screen starts see-through. Pictures are
// indexed when every frame was drawn with the same colour entries (the
// global table, or local tables equal to it), or else, when the colours
// drawn fit in 256 entries, in one table merged from them: the global table
// (else the first table), then each further colour as frames first draw it.
// See-through pixels then hold index 0. Nothing (and *error set) for a
// file that is not a GIF, whose screen is too large, that holds no frame or
// more than kMostGifFrames, or that is damaged.
std::optional<GifReading> DecodeGif(std::span<const std::uint8_t> bytes, int max_width,
                                    int max_height, std::string* error);

// Whether the bytes start like a GIF file.
bool LooksLikeGif(std::span<const std::uint8_t> bytes);

}  // namespace brixo::interop
