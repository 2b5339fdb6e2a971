// Animated GIF images to bytes, through giflib's encoder.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brixo::interop {

// An animation: frames of palette indices (width x height each, row by row)
// over one global colour table of 256 entries of 8-bit levels.
struct Animation {
  int width = 0;
  int height = 0;
  std::array<std::uint8_t, 768> colours{};
  std::vector<std::vector<std::uint8_t>> frames;
  int delay_hundredths = 0;        // shown after every frame
  int plays = 0;                   // times the whole animation is shown; 0 = forever
  std::optional<int> transparent;  // the index shown see-through, if any
};

// The bytes of the animated GIF: the global colour table exactly as given,
// every frame in order with its delay, and a loop extension that repeats the
// animation plays - 1 times (forever for 0; none for a single play); with
// `transparent`, every frame marks that index see-through.
// Nothing (and *error set) when giflib fails.
std::optional<std::vector<std::uint8_t>> EncodeAnimatedGif(const Animation& animation,
                                                           std::string* error);

}  // namespace brixo::interop
