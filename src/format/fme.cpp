/*
 * Encodes and decodes whole frame files. DecodeFme reads the header, limits the sides and hands
 * the data to the raw or the coded column decoder, which fills the layer. Writing takes the other
 * direction, replacing a stored block's small header with the frame file header and copying the
 * rest unchanged.
 */
#include "format/fme.h"

#include <algorithm>

namespace brixo::format {

namespace {

// The four words at the start of a written header.
constexpr std::array<std::int32_t, 4> kSignature = {-6, -18, 0, 32};

}  // namespace

std::array<std::uint8_t, kFmeHeaderBytes> EncodeFmeHeader(std::int32_t columns,
                                                          std::int32_t column_height) {
  std::array<std::uint8_t, kFmeHeaderBytes> bytes{};
  for (std::size_t i = 0; i < kSignature.size(); ++i) {
    PutInt32(bytes, kFmeSignatureOffset + 4 * i, kSignature[i]);
  }
  std::fill(bytes.begin() + kFmeFirstBlanksOffset, bytes.begin() + kFmeColumnsOffset,
            std::uint8_t{' '});
  PutInt32(bytes, kFmeColumnsOffset, columns);
  PutInt32(bytes, kFmeColumnHeightOffset, column_height);
  PutInt32(bytes, kFmeCompressionOffset, 0);
  PutInt32(bytes, kFmeCodedSizeOffset, 0);
  std::fill(bytes.begin() + kFmeLastBlanksOffset, bytes.end(), std::uint8_t{' '});
  return bytes;
}

FmeHeader DecodeFmeHeader(std::span<const std::uint8_t, kFmeHeaderBytes> bytes) {
  FmeHeader header;
  header.columns = GetInt16(bytes, kFmeColumnsOffset);
  header.column_height = GetInt16(bytes, kFmeColumnHeightOffset);
  header.compression = GetInt16(bytes, kFmeCompressionOffset);
  header.coded_size = GetInt16(bytes, kFmeCodedSizeOffset);
  return header;
}

std::optional<FmeDecoding> DecodeFme(std::span<const std::uint8_t> file) {
  if (file.size() < kFmeHeaderBytes) return std::nullopt;
  FmeDecoding decoding;
  decoding.header = DecodeFmeHeader(file.first<kFmeHeaderBytes>());
  const FmeHeader& header = decoding.header;
  if (header.compression == 0) {
    // Clamping turns a negative side into 0, so nothing is drawn, and cuts 120 to 99. Completeness
    // is then judged on the limited sides.
    const int w = std::clamp<int>(header.columns, 0, kRawSideLimit);
    const int h = std::clamp<int>(header.column_height, 0, kRawSideLimit);
    decoding.complete = DecodeRawColumns(file.subspan(kFmeHeaderBytes), w, h, decoding.layer);
  } else {
    const int w = std::clamp<int>(header.columns, 0, kCodedSideLimit);
    const int h = std::clamp<int>(header.column_height, 0, kCodedSideLimit);
    DecodeFmeColumns(file, w, h, header.coded_size, decoding.layer);
    // A size of 0 or less announces no data and counts as complete; testing it first also keeps a
    // negative size from becoming huge in the unsigned cast. A size of 1000 needs a file of at
    // least 1056 bytes.
    decoding.complete =
        header.coded_size <= 0 ||
        file.size() >= kFmeHeaderBytes + static_cast<std::size_t>(header.coded_size);
  }
  return decoding;
}

std::vector<std::uint8_t> EncodeFmeFromBlock(std::span<const std::uint8_t> block) {
  // Width and height swap because the block holds the turned frame: a block 10 wide and 5 high
  // gives W 5 and H 10.
  const std::int32_t columns = GetInt16(block, kBlockHeightOffset) + 1;
  const std::int32_t column_height = GetInt16(block, kBlockWidthOffset) + 1;
  const auto header = EncodeFmeHeader(columns, column_height);
  // The block must hold at least its own 4 header bytes. An 18-byte block, that of 2 x 2 pixels,
  // gives 56 + 14 = 70 bytes.
  std::vector<std::uint8_t> bytes(header.size() + block.size() - kBlockHeaderBytes);
  std::copy(header.begin(), header.end(), bytes.begin());
  std::copy(block.begin() + kBlockHeaderBytes, block.end(), bytes.begin() + kFmeHeaderBytes);
  return bytes;
}

}  // namespace brixo::format
