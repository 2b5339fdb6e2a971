// A frame as plain values: 99 x 99 palette indices, the bounding box of its
// used cells, and the block image in which a rectangle of it is stored.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "format/bytes.h"

namespace brixo::format {

// Columns and rows of a frame, and the number of its last column or row.
inline constexpr int kFrameSide = 99;
inline constexpr int kFrameLast = kFrameSide - 1;
inline constexpr std::size_t kFrameCells = static_cast<std::size_t>(kFrameSide) * kFrameSide;
// Frames in a pack.
inline constexpr int kSlotCount = 32;

// A frame's palette indices, row by row from the top, each row from the left.
// A cell is used when its index is above 0.
struct Frame {
  std::array<std::uint8_t, kFrameCells> cells{};

  std::uint8_t at(int x, int y) const {
    return cells[static_cast<std::size_t>(y) * kFrameSide + static_cast<std::size_t>(x)];
  }
  void set(int x, int y, std::uint8_t index) {
    cells[static_cast<std::size_t>(y) * kFrameSide + static_cast<std::size_t>(x)] = index;
  }
  bool operator==(const Frame&) const = default;
};

// A rectangle of the frame, corners included.
struct Extent {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
  bool operator==(const Extent&) const = default;
};

// The bounding box of the used cells; nothing when no cell is used.
std::optional<Extent> UsedExtent(const Frame& frame);

// Whether any cell is used.
bool IsUsed(const Frame& frame);

// The last word index of the stored block of a w x h rectangle:
// (w + 1) * (h + 1) / 2 + 3, a half going to the even neighbour (the half is
// judged on the whole sum: 2 x 2 gives 7.5, stored as 8). The stored block is
// that many words plus one.
constexpr std::int32_t BlockLastWordFor(int w, int h) {
  return RoundHalfEven(static_cast<std::int64_t>(w + 1) * (h + 1) + 6, 2);
}
// The largest stored block, that of a whole frame.
inline constexpr std::int32_t kLargestBlockLastWord = BlockLastWordFor(kFrameSide, kFrameSide);
static_assert(kLargestBlockLastWord == 5003);

// Block image: a 16-bit width - 1, a 16-bit height - 1, then the pixels row
// by row from the top, each row from the left.
inline constexpr std::size_t kBlockWidthOffset = 0;
inline constexpr std::size_t kBlockHeightOffset = 2;
inline constexpr std::size_t kBlockHeaderBytes = 4;
static_assert(kBlockHeightOffset == kBlockWidthOffset + 2 && kBlockHeaderBytes == 4);

// The stored block of the frame's rectangle `extent`: the block image, then
// zero bytes up to BlockLastWordFor(w, h) + 1 words.
std::vector<std::uint8_t> EncodeBlock(const Frame& frame, const Extent& extent);

// Draws the block image's w x h pixels (its own header gives w and h) with
// its top left pixel at (left, top); the block must hold them and fit.
void PaintBlock(std::span<const std::uint8_t> block, int left, int top, Frame& frame);

}  // namespace brixo::format
