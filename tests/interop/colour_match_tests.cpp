#include <gtest/gtest.h>

#include <cstdint>

#include "interop/colour_match.h"
#include "interop/palette_formats.h"

namespace brixo::interop {
namespace {

// A palette where only every fourth grey level exists, in entries 0..15, and
// every other entry repeats grey 0, so exact matches must take the lowest entry.
format::Palette SparseGreys() {
  format::Palette palette{};
  for (std::size_t i = 0; i < 16; ++i) {
    for (std::size_t c = 0; c < 3; ++c) palette[3 * i + c] = static_cast<std::uint8_t>(4 * i);
  }
  return palette;
}

// The index a colour should take, searched entry by entry: the first entry
// that the colour's 6-bit form equals, else the nearest in 8 bits.
std::uint8_t Expected(const format::Palette& palette, const Rgba& pixel, bool* exact) {
  for (int i = 0; i < 256; ++i) {
    bool same = true;
    for (int c = 0; c < 3; ++c) same = same && ToSixBit(pixel[c]) == palette[3 * i + c];
    if (same) {
      *exact = true;
      return static_cast<std::uint8_t>(i);
    }
  }
  *exact = false;
  int best = 0;
  int best_distance = -1;
  for (int i = 0; i < 256; ++i) {
    int distance = 0;
    for (int c = 0; c < 3; ++c) {
      const int d = ToEightBit(palette[3 * i + c]) - pixel[c];
      distance += d * d;
    }
    if (best_distance < 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return static_cast<std::uint8_t>(best);
}

// A full frame of runs of one colour, with many distinct colours (more than
// one lookup table's first size) and the same colour again after others: the
// counts, indices and first unmatched places hold as pixel by pixel.
TEST(ColourMatch, RunsAndManyColoursMatchPixelByPixel) {
  const format::Palette palette = SparseGreys();
  Picture picture;
  picture.width = 99;
  picture.height = 99;
  for (int p = 0; p < 99 * 99; ++p) {
    const int run = p / 3;  // three pixels of each colour
    const auto level = static_cast<std::uint8_t>((run * 7) % 256);
    picture.rgba.push_back({level, level, static_cast<std::uint8_t>((run / 256) * 4), 255});
  }
  for (bool nearest : {false, true}) {
    MatchRules rules;
    rules.nearest = nearest;
    const Matched matched = MatchColours(picture, palette, rules);
    int inexact = 0;
    std::vector<Unmatched> first_few;
    for (std::size_t p = 0; p < picture.rgba.size(); ++p) {
      bool exact = false;
      const std::uint8_t want = Expected(palette, picture.rgba[p], &exact);
      inexact += exact ? 0 : 1;
      bool seen = exact;
      for (const Unmatched& u : first_few) seen = seen || u.colour == picture.rgba[p];
      if (!nearest && !seen && first_few.size() < kShownUnmatched) {
        first_few.push_back({picture.rgba[p], static_cast<int>(p % 99), static_cast<int>(p / 99)});
      }
      ASSERT_EQ(matched.indices[p], exact || nearest ? want : 0) << "pixel " << p;
    }
    EXPECT_EQ(nearest ? matched.moved : matched.unmatched, inexact);
    EXPECT_EQ(nearest ? matched.unmatched : matched.moved, 0);
    ASSERT_EQ(matched.first_few.size(), first_few.size());
    for (std::size_t i = 0; i < first_few.size(); ++i) {
      EXPECT_EQ(matched.first_few[i].colour, first_few[i].colour);
      EXPECT_EQ(matched.first_few[i].x, first_few[i].x);
      EXPECT_EQ(matched.first_few[i].y, first_few[i].y);
    }
  }
}

}  // namespace
}  // namespace brixo::interop
