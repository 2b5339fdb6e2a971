// Pictures of other tools turned into palette indices of a target palette:
// by exact colour, by the nearest colour on request, or index for index.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interop/pack_reading.h"
#include "interop/picture.h"

namespace brixo::interop {

// How colours become indices.
struct MatchRules {
  std::uint8_t transparent = 0;  // the index of a fully see-through pixel
  bool nearest = false;          // an unmatched colour takes the nearest entry
  bool keep_indices = false;     // an indexed picture keeps its indices as they are
  // The target palette was taken from the indexed picture itself: its indices
  // are kept, a see-through pixel aside.
  bool own_palette = false;
};

// A colour that matched no entry, and where it was first seen.
struct Unmatched {
  Rgba colour{};
  int x = 0;
  int y = 0;
};

// The picture as indices, row by row, and how they were found.
struct Matched {
  std::vector<std::uint8_t> indices;
  int moved = 0;      // pixels given the nearest entry (with `nearest`)
  int unmatched = 0;  // pixels without an exact match (without `nearest`)
  std::vector<Unmatched>
      first_few;  // the first distinct unmatched colours, at most kShownUnmatched
};

inline constexpr std::size_t kShownUnmatched = 4;

// Turns each pixel into an index of `palette` (6-bit levels). A fully
// see-through pixel (alpha 0) takes rules.transparent. Any other pixel
// matches an entry whose 6-bit levels equal its own colour's converted as
// 'brixo palette' converts them ((v * 63 + 127) / 255), alpha aside, so a
// palette's own colours, written in 8 bits by any tool, come back as their
// own entries: an indexed picture's index is kept when that entry matches,
// else the lowest matching entry is taken. With rules.keep_indices an indexed
// picture's indices are taken unchanged. With rules.nearest a colour without
// a match takes the entry at the least squared distance in 8-bit red, green
// and blue (ties to the lower index) and counts as moved; without it, it
// counts as unmatched and its index is 0.
Matched MatchColours(const Picture& picture, const format::Palette& palette,
                     const MatchRules& rules);

// "N pixels have colours the palette lacks: #rrggbb at (x, y), ..." for a
// match with unmatched pixels.
std::string UnmatchedReport(const Matched& matched);

// The metric named in messages about --nearest.
inline constexpr std::string_view kNearestMetric =
    "the least squared distance in 8-bit red, green and blue";

}  // namespace brixo::interop
