#include "interop/colour_match.h"

#include <array>
#include <cstdio>
#include <utility>
#include <vector>

#include "interop/palette_formats.h"

namespace brixo::interop {

namespace {

constexpr std::size_t kEntries = 256;

using Colour = std::array<std::uint8_t, 3>;

std::uint32_t Key(const Colour& c) {
  return static_cast<std::uint32_t>(c[0]) << 16 | static_cast<std::uint32_t>(c[1]) << 8 | c[2];
}

// The key of the 6-bit colour an 8-bit colour becomes, as 'brixo palette'
// converts its levels.
std::uint32_t SixBitKey(const Colour& c) {
  return Key({ToSixBit(c[0]), ToSixBit(c[1]), ToSixBit(c[2])});
}

// The key of palette entry i's 6-bit levels.
std::uint32_t EntryKey(const format::Palette& palette, std::size_t i) {
  constexpr std::uint8_t kShown = 63;  // the display takes a level's low six bits
  return Key({static_cast<std::uint8_t>(palette[3 * i] & kShown),
              static_cast<std::uint8_t>(palette[3 * i + 1] & kShown),
              static_cast<std::uint8_t>(palette[3 * i + 2] & kShown)});
}

std::array<Colour, kEntries> EightBit(const format::Palette& palette) {
  std::array<Colour, kEntries> colours{};
  for (std::size_t i = 0; i < kEntries; ++i) {
    for (std::size_t c = 0; c < 3; ++c) colours[i][c] = ToEightBit(palette[3 * i + c]);
  }
  return colours;
}

// In unsigned arithmetic, which cannot overflow here (3 x 255 squared) and
// lets the search over the palette run as one vector loop.
std::uint32_t Distance(const Colour& a, const Colour& b) {
  std::uint32_t sum = 0;
  for (std::size_t c = 0; c < 3; ++c) {
    const std::uint32_t d = a[c] > b[c] ? a[c] - b[c] : b[c] - a[c];
    sum += d * d;
  }
  return sum;
}

std::uint8_t Nearest(const Colour& colour, const std::array<Colour, kEntries>& entries) {
  std::size_t best = 0;
  std::uint32_t best_distance = Distance(colour, entries[0]);
  for (std::size_t i = 1; i < kEntries; ++i) {
    const std::uint32_t distance = Distance(colour, entries[i]);
    if (distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return static_cast<std::uint8_t>(best);
}

constexpr std::uint32_t kNoKey = 0xFFFFFFFFu;  // keys are 24-bit colours

std::size_t Slot(std::uint32_t key, std::size_t mask) {
  return static_cast<std::size_t>((key * 2654435761u) >> 8) & mask;
}

// An open-addressed table from colour keys to indices in two flat arrays,
// kept at most half full: no allocation per colour.
class ColourTable {
 public:
  // A table with room for `capacity` keys before it first grows.
  explicit ColourTable(std::size_t capacity) {
    std::size_t size = 16;
    while (size < 2 * capacity) size *= 2;
    keys_.assign(size, kNoKey);
    values_.assign(size, 0);
  }

  // The slot of `key`: holding it, or the empty one where it goes.
  std::size_t Find(std::uint32_t key) const {
    const std::size_t mask = keys_.size() - 1;
    std::size_t at = Slot(key, mask);
    while (keys_[at] != key && keys_[at] != kNoKey) at = (at + 1) & mask;
    return at;
  }
  bool Holds(std::size_t at) const { return keys_[at] != kNoKey; }
  std::uint8_t Value(std::size_t at) const { return values_[at]; }
  // Puts `key` into the empty slot `at` that Find gave; returns its slot,
  // which moves when the table grows.
  std::size_t Put(std::size_t at, std::uint32_t key, std::uint8_t value) {
    keys_[at] = key;
    values_[at] = value;
    if (2 * ++count_ <= keys_.size()) return at;
    ColourTable bigger(keys_.size());
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      if (Holds(i)) bigger.Put(bigger.Find(keys_[i]), keys_[i], values_[i]);
    }
    *this = std::move(bigger);
    return Find(key);
  }

 private:
  std::vector<std::uint32_t> keys_;
  std::vector<std::uint8_t> values_;
  std::size_t count_ = 0;
};

}  // namespace

Matched MatchColours(const Picture& picture, const format::Palette& palette,
                     const MatchRules& rules) {
  Matched out;
  out.indices.resize(picture.rgba.size());
  if (picture.indexed && rules.keep_indices) {
    out.indices = picture.indices;
    return out;
  }
  const std::array<Colour, kEntries> entries = EightBit(palette);
  // Exact matches are found by the 6-bit colour: a colour stands for the
  // entry that its conversion to 6 bits gives.
  ColourTable lowest(kEntries);
  for (std::size_t i = 0; i < kEntries; ++i) {
    const std::uint32_t key = EntryKey(palette, i);
    const std::size_t at = lowest.Find(key);
    if (!lowest.Holds(at)) lowest.Put(at, key, static_cast<std::uint8_t>(i));
  }
  // Filled only for colours without an exact match, at most one per pixel.
  ColourTable nearest(kEntries);
  // The colour looked up last and what it gave: runs of one colour are common
  // and skip the tables. An unmatched colour repeated is already in first_few
  // (or first_few is full), so a repeat only counts.
  enum class Found { kExact, kMoved, kUnmatched };
  std::uint32_t last_key = kNoKey;
  std::uint8_t last_index = 0;
  Found last_found = Found::kExact;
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
    const std::uint32_t six_bit = SixBitKey(colour);
    if (picture.indexed && EntryKey(palette, picture.indices[p]) == six_bit) {
      out.indices[p] = picture.indices[p];
      continue;
    }
    // The nearest entry depends on the 8-bit colour itself.
    const std::uint32_t key = Key(colour);
    if (key == last_key) {
      out.indices[p] = last_index;
      out.moved += last_found == Found::kMoved ? 1 : 0;
      out.unmatched += last_found == Found::kUnmatched ? 1 : 0;
      continue;
    }
    last_key = key;
    if (const std::size_t at = lowest.Find(six_bit); lowest.Holds(at)) {
      out.indices[p] = last_index = lowest.Value(at);
      last_found = Found::kExact;
      continue;
    }
    if (rules.nearest) {
      std::size_t at = nearest.Find(key);
      if (!nearest.Holds(at)) at = nearest.Put(at, key, Nearest(colour, entries));
      out.indices[p] = last_index = nearest.Value(at);
      last_found = Found::kMoved;
      ++out.moved;
      continue;
    }
    last_index = 0;
    last_found = Found::kUnmatched;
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
