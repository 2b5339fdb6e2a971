#include "interop/colour_match.h"

#include <array>
#include <cstdio>
#include <unordered_map>

#include "interop/palette_formats.h"

namespace brixo::interop {

namespace {

constexpr std::size_t kEntries = 256;

using Colour = std::array<std::uint8_t, 3>;

std::uint32_t Key(const Colour& c) {
  return static_cast<std::uint32_t>(c[0]) << 16 | static_cast<std::uint32_t>(c[1]) << 8 | c[2];
}

std::array<Colour, kEntries> EightBit(const Palette& palette) {
  std::array<Colour, kEntries> colours{};
  for (std::size_t i = 0; i < kEntries; ++i) {
    for (std::size_t c = 0; c < 3; ++c) colours[i][c] = ToEightBit(palette[3 * i + c]);
  }
  return colours;
}

int Distance(const Colour& a, const Colour& b) {
  int sum = 0;
  for (std::size_t c = 0; c < 3; ++c) {
    const int d = static_cast<int>(a[c]) - static_cast<int>(b[c]);
    sum += d * d;
  }
  return sum;
}

std::uint8_t Nearest(const Colour& colour, const std::array<Colour, kEntries>& entries) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < kEntries; ++i) {
    if (Distance(colour, entries[i]) < Distance(colour, entries[best])) best = i;
  }
  return static_cast<std::uint8_t>(best);
}

}  // namespace

Matched MatchColours(const Picture& picture, const Palette& palette, const MatchRules& rules) {
  Matched out;
  out.indices.resize(picture.rgba.size());
  if (picture.indexed && rules.keep_indices) {
    out.indices = picture.indices;
    return out;
  }
  const std::array<Colour, kEntries> entries = EightBit(palette);
  std::unordered_map<std::uint32_t, std::uint8_t> lowest;
  for (std::size_t i = kEntries; i-- > 0;) lowest[Key(entries[i])] = static_cast<std::uint8_t>(i);
  std::unordered_map<std::uint32_t, std::uint8_t> nearest;
  for (std::size_t p = 0; p < picture.rgba.size(); ++p) {
    const Rgba& pixel = picture.rgba[p];
    if (pixel[3] == 0) {
      out.indices[p] = rules.transparent;
      continue;
    }
    if (picture.indexed && rules.own_palette) {
      out.indices[p] = picture.indices[p];
      continue;
    }
    const Colour colour{pixel[0], pixel[1], pixel[2]};
    if (picture.indexed && entries[picture.indices[p]] == colour) {
      out.indices[p] = picture.indices[p];
      continue;
    }
    const std::uint32_t key = Key(colour);
    if (const auto found = lowest.find(key); found != lowest.end()) {
      out.indices[p] = found->second;
      continue;
    }
    if (rules.nearest) {
      auto [slot, added] = nearest.try_emplace(key, 0);
      if (added) slot->second = Nearest(colour, entries);
      out.indices[p] = slot->second;
      ++out.moved;
      continue;
    }
    ++out.unmatched;
    out.indices[p] = 0;
    if (out.first_few.size() < kShownUnmatched) {
      bool seen = false;
      for (const Unmatched& u : out.first_few) {
        seen =
            seen || (u.colour[0] == pixel[0] && u.colour[1] == pixel[1] && u.colour[2] == pixel[2]);
      }
      if (!seen) {
        const int x = static_cast<int>(p % static_cast<std::size_t>(picture.width));
        const int y = static_cast<int>(p / static_cast<std::size_t>(picture.width));
        out.first_few.push_back({pixel, x, y});
      }
    }
  }
  return out;
}

std::string UnmatchedReport(const Matched& matched) {
  std::string text = std::to_string(matched.unmatched) +
                     (matched.unmatched == 1 ? " pixel has a colour" : " pixels have colours") +
                     " the palette lacks:";
  for (std::size_t i = 0; i < matched.first_few.size(); ++i) {
    const Unmatched& u = matched.first_few[i];
    char colour[16];
    std::snprintf(colour, sizeof colour, "#%02x%02x%02x", u.colour[0], u.colour[1], u.colour[2]);
    text += std::string(i == 0 ? " " : ", ") + colour + " at (" + std::to_string(u.x) + ", " +
            std::to_string(u.y) + ")";
  }
  if (matched.first_few.size() == kShownUnmatched) text += ", ...";
  return text + " (--nearest takes the nearest entry instead)";
}

}  // namespace brixo::interop
