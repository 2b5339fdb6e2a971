// The loops that move pixels between frames, stored blocks, layers and raw
// column data. They take no decision on a file's content (the callers have
// checked every size), so the fuzz build leaves their comparisons untraced.
#include <algorithm>
#include <array>
#include <cstring>

#include "format/fme.h"
#include "format/frame.h"

namespace brixo::format {

namespace {

constexpr std::size_t kWord = sizeof(std::uint64_t);

std::uint64_t WordAt(const std::uint8_t* cells, std::size_t k) {
  std::uint64_t word = 0;
  std::memcpy(&word, cells + k, kWord);
  return word;
}

// The first and the last used cell, read eight cells at a time; kFrameCells
// when no cell is used.
std::size_t FirstUsedCell(const Frame& frame) {
  const std::uint8_t* cells = frame.cells.data();
  std::size_t k = 0;
  while (k + kWord <= kFrameCells && WordAt(cells, k) == 0) k += kWord;
  while (k < kFrameCells && cells[k] == 0) ++k;
  return k;
}

std::size_t LastUsedCell(const Frame& frame) {
  const std::uint8_t* cells = frame.cells.data();
  std::size_t end = kFrameCells;  // cells [0, end) may hold the last used one
  while (end % kWord != 0 && cells[end - 1] == 0) --end;
  if (end % kWord == 0) {
    while (end >= kWord && WordAt(cells, end - kWord) == 0) end -= kWord;
    while (end > 0 && cells[end - 1] == 0) --end;
  }
  return end == 0 ? kFrameCells : end - 1;
}

}  // namespace

std::optional<Extent> UsedExtent(const Frame& frame) {
  if (!IsUsed(frame)) return std::nullopt;
  const std::size_t first = FirstUsedCell(frame);
  const int top = static_cast<int>(first / kFrameSide);
  const int bottom = static_cast<int>(LastUsedCell(frame) / kFrameSide);
  // Only cells outside the columns found so far can widen the extent.
  int left = kFrameLast;
  int right = 0;
  for (int y = top; y <= bottom; ++y) {
    const std::uint8_t* row = frame.cells.data() + static_cast<std::size_t>(y) * kFrameSide;
    for (int x = 0; x < left; ++x) {
      if (row[x] != 0) {
        left = x;
        break;
      }
    }
    for (int x = kFrameLast; x > right; --x) {
      if (row[x] != 0) {
        right = x;
        break;
      }
    }
  }
  return Extent{left, top, right, bottom};
}

bool IsUsed(const Frame& frame) {
  // One comparison of the whole frame: the fastest answer for an empty one.
  static const Frame kEmpty{};
  return frame.cells != kEmpty.cells;
}

std::vector<std::uint8_t> EncodeBlock(const Frame& frame, const Extent& extent) {
  const std::int32_t last_word = BlockLastWordFor(extent.width(), extent.height());
  std::vector<std::uint8_t> block(2 * static_cast<std::size_t>(last_word) + 2, 0);
  PutInt16(block, kBlockWidthOffset, extent.width() - 1);
  PutInt16(block, kBlockHeightOffset, extent.height() - 1);
  const auto w = static_cast<std::size_t>(extent.width());
  auto pixels = block.begin() + kBlockHeaderBytes;
  for (int y = extent.top; y <= extent.bottom; ++y, pixels += w) {
    std::copy_n(frame.cells.begin() + y * kFrameSide + extent.left, w, pixels);
  }
  return block;
}

void PaintBlock(std::span<const std::uint8_t> block, int left, int top, Frame& frame) {
  const int w = GetInt16(block, kBlockWidthOffset) + 1;
  const int h = GetInt16(block, kBlockHeightOffset) + 1;
  auto pixels = block.begin() + kBlockHeaderBytes;
  for (int y = top; y < top + h; ++y, pixels += w) {
    std::copy_n(pixels, w, frame.cells.begin() + y * kFrameSide + left);
  }
}

void FrameLayer::LayOver(Frame& frame) const {
  for (const Pixel& p : pixels) frame.set(p.x, p.y, p.index);
}

bool DecodeRawColumns(std::span<const std::uint8_t> data, int w, int h, FrameLayer& layer) {
  const std::size_t wanted = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  const std::size_t count = std::min(wanted, data.size());
  layer.pixels.reserve(layer.pixels.size() + count);
  // Byte d is byte j = d - k * h of column k = d / h, drawn from the bottom up.
  std::size_t d = 0;
  for (int k = 0; d < count; ++k) {
    for (int j = 0; j < h && d < count; ++j) layer.draw(k, h - 1 - j, data[d++]);
  }
  return count == wanted;
}

std::vector<std::uint8_t> EncodeFme(const Frame& frame) {
  const Extent extent = UsedExtent(frame).value_or(Extent{});
  // The block of the frame turned a quarter turn clockwise: one row per
  // column of the extent, from the bottom up.
  const int w = extent.width();
  const int h = extent.height();
  std::vector<std::uint8_t> block(2 * static_cast<std::size_t>(BlockLastWordFor(h, w)) + 2, 0);
  PutInt16(block, kBlockWidthOffset, h - 1);
  PutInt16(block, kBlockHeightOffset, w - 1);
  std::size_t pixel = kBlockHeaderBytes;
  for (int x = extent.left; x <= extent.right; ++x) {
    for (int y = extent.bottom; y >= extent.top; --y) block[pixel++] = frame.at(x, y);
  }
  return EncodeFmeFromBlock(block);
}

}  // namespace brixo::format
