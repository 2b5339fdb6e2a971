/*
 * Finds the used part of a frame and moves rectangles between frames and stored blocks.
 * EncodeBlock and PaintBlock walk the pixels in the same row order, so one undoes the other.
 */
#include "format/frame.h"

#include <algorithm>

namespace brixo::format {

std::optional<Extent> UsedExtent(const Frame& frame) {
  std::optional<Extent> extent;
  for (int y = 0; y < kFrameSide; ++y) {
    for (int x = 0; x < kFrameSide; ++x) {
      if (frame.at(x, y) == 0) continue;
      if (!extent) {
        extent = Extent{x, y, x, y};
      } else {
        extent->left = std::min(extent->left, x);
        extent->right = std::max(extent->right, x);
        // Rows are scanned downwards, so y never falls: the first used cell fixes the top and the
        // latest one the bottom.
        extent->bottom = y;
      }
    }
  }
  return extent;
}

bool IsUsed(const Frame& frame) {
  return std::any_of(frame.cells.begin(), frame.cells.end(), [](std::uint8_t c) { return c > 0; });
}

std::vector<std::uint8_t> EncodeBlock(const Frame& frame, const Extent& extent) {
  const std::int32_t last_word = BlockLastWordFor(extent.width(), extent.height());
  // A 3 x 2 extent has last word 9, so 20 bytes: 4 of header, 6 pixels and 10 left at zero.
  std::vector<std::uint8_t> block(2 * static_cast<std::size_t>(last_word) + 2, 0);
  PutInt16(block, kBlockWidthOffset, extent.width() - 1);
  PutInt16(block, kBlockHeightOffset, extent.height() - 1);
  std::size_t pixel = kBlockHeaderBytes;
  for (int y = extent.top; y <= extent.bottom; ++y) {
    for (int x = extent.left; x <= extent.right; ++x) block[pixel++] = frame.at(x, y);
  }
  return block;
}

void PaintBlock(std::span<const std::uint8_t> block, int left, int top, Frame& frame) {
  const int w = GetInt16(block, kBlockWidthOffset) + 1;
  const int h = GetInt16(block, kBlockHeightOffset) + 1;
  std::size_t pixel = kBlockHeaderBytes;
  for (int y = top; y < top + h; ++y) {
    // Index 0 is painted too, so the rectangle fully replaces what lay there.
    for (int x = left; x < left + w; ++x) frame.set(x, y, block[pixel++]);
  }
}

}  // namespace brixo::format
