// The frame file: a 56-byte header and the pixels column by column, each
// column from its bottom pixel up; raw when written, raw or run-length coded
// when read. All numbers little-endian; offsets count from 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "format/frame.h"

namespace brixo::format {

// Header fields: four 32-bit words, 16 blanks, W, H, the compression word,
// the coded size L, 8 blanks; the pixel data follows.
inline constexpr std::size_t kFmeSignatureOffset = 0;  // -6, -18, 0, 32
inline constexpr std::size_t kFmeFirstBlanksOffset = 16;
inline constexpr std::size_t kFmeColumnsOffset = 32;
inline constexpr std::size_t kFmeColumnHeightOffset = kFmeColumnsOffset + 4;
inline constexpr std::size_t kFmeCompressionOffset = kFmeColumnHeightOffset + 4;
inline constexpr std::size_t kFmeCodedSizeOffset = kFmeCompressionOffset + 4;
inline constexpr std::size_t kFmeLastBlanksOffset = kFmeCodedSizeOffset + 4;
inline constexpr std::size_t kFmeHeaderBytes = kFmeLastBlanksOffset + 8;
static_assert(kFmeFirstBlanksOffset == kFmeSignatureOffset + 16 &&
              kFmeColumnsOffset == kFmeFirstBlanksOffset + 16 && kFmeColumnHeightOffset == 36 &&
              kFmeCompressionOffset == 40 && kFmeCodedSizeOffset == 44 &&
              kFmeLastBlanksOffset == 48 && kFmeHeaderBytes == 56);

// Raw data is placed from the frame's top left corner and may fill it;
// coded data is centred, which needs a margin.
inline constexpr int kRawSideLimit = kFrameSide;
inline constexpr int kCodedSideLimit = kFrameLast;

// The most of a frame file a reader needs: its header and the largest coded
// data its 16-bit size field can announce (raw data of a whole frame is less).
inline constexpr std::size_t kLargestFmeBytes = kFmeHeaderBytes + 32767;
static_assert(kFmeHeaderBytes + kFrameCells < kLargestFmeBytes);

// The header as it is written: -6, -18, 0, 32, 16 blanks, W, H,
// compression 0, coded size 0, 8 blanks.
std::array<std::uint8_t, kFmeHeaderBytes> EncodeFmeHeader(std::int32_t columns,
                                                          std::int32_t column_height);
// The four fields a reader takes, each the low 16 bits of its 32-bit field.
struct FmeHeader {
  std::int16_t columns = 0;        // W
  std::int16_t column_height = 0;  // H
  std::int16_t compression = 0;    // 0 = raw
  std::int16_t coded_size = 0;     // L, with the column table
};
FmeHeader DecodeFmeHeader(std::span<const std::uint8_t, kFmeHeaderBytes> bytes);

// What a frame file draws over a frame: the pixels it carries, in the order
// the file gives them (cells it does not reach keep the frame below).
struct FrameLayer {
  struct Pixel {
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::uint8_t index = 0;
  };
  std::vector<Pixel> pixels;

  // Draws one pixel; (x, y) must lie in the frame.
  void draw(int x, int y, std::uint8_t index) {
    pixels.push_back({static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), index});
  }
  // The layer laid over `frame`.
  void LayOver(Frame& frame) const;
};

// Raw data: W columns of H bytes, each from its bottom pixel up, placed
// from the top left corner (bytes of value 0 drawn too); W and H within
// 0..99. The columns are cut by H, also when H is 99. false when `data`
// holds fewer than W x H bytes (those it holds are drawn).
bool DecodeRawColumns(std::span<const std::uint8_t> data, int w, int h, FrameLayer& layer);

// The run-length coded columns of `file` (the whole file, header included),
// centred in the frame; w and h already limited to 0..98, l the coded size
// with its column table. Draws only the pixels the data carries; pixels the
// columns would put outside the frame are left out.
void DecodeFmeColumns(std::span<const std::uint8_t> file, int w, int h, int l, FrameLayer& layer);

// A frame file decoded.
struct FmeDecoding {
  FmeHeader header;
  FrameLayer layer;
  bool complete = true;  // false when the file holds less data than its header announces
};

// Decodes a frame file: raw data with W and H limited to 0..99, coded data
// with them limited to 0..98. Nothing when the file is shorter than its header.
std::optional<FmeDecoding> DecodeFme(std::span<const std::uint8_t> file);

// The frame file of a frame turned a quarter turn clockwise and stored as a
// block (words 0..n): the block's rows are the frame's columns, each from
// the bottom up. The header takes W from the block's height and H from its
// width; the data is words 2..n of the block, the pixels then zero bytes.
std::vector<std::uint8_t> EncodeFmeFromBlock(std::span<const std::uint8_t> block);

// The frame file written for a frame: its used extent's columns from left to
// right, each from the bottom up, as EncodeFmeFromBlock lays them out. The
// frame must have a used cell.
std::vector<std::uint8_t> EncodeFme(const Frame& frame);

}  // namespace brixo::format
