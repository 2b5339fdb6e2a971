/*
 * Translates pack and frame file headers between structs and little-endian bytes, keeping no state
 * between calls. The encoders fill a fixed-size array through the Put functions, and the decoders
 * read the same offsets back through the Get functions without judging the values. For a record
 * header that judgement is made by IsSoundRecord, which needs the block bytes as well.
 */
#include "files/pac_format.h"

#include <algorithm>

namespace brixo {

std::int16_t GetInt16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  // The cast makes patterns from 0x8000 up negative, so FF FF reads as -1. The range is not
  // checked: offset + 1 must lie inside the span.
  return static_cast<std::int16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::int32_t GetInt32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  // Each byte is widened to unsigned first; as a plain int, a top byte of 0x80 or more would be
  // shifted into the sign bit.
  const std::uint32_t value = static_cast<std::uint32_t>(bytes[offset]) |
                              (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
                              (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
                              (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
  return static_cast<std::int32_t>(value);
}

void PutInt16(std::span<std::uint8_t> bytes, std::size_t offset, std::int32_t value) {
  // Bits above the low 16 are dropped without notice: 65537 is stored as 01 00.
  const auto bits = static_cast<std::uint32_t>(value);
  bytes[offset] = static_cast<std::uint8_t>(bits & 0xFF);
  bytes[offset + 1] = static_cast<std::uint8_t>((bits >> 8) & 0xFF);
}

void PutInt32(std::span<std::uint8_t> bytes, std::size_t offset, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) {
    bytes[offset + i] = static_cast<std::uint8_t>((bits >> (8 * i)) & 0xFF);
  }
}

std::int32_t RoundHalfEven(std::int64_t numerator, std::int64_t denominator) {
  std::int64_t quotient = numerator / denominator;
  // Comparing twice the rest with the denominator avoids fractions. 15 / 2 gives 7 and a tie, and
  // 7 is odd, so the result is 8; 13 / 2 ties at 6, which is even and stays.
  const std::int64_t twice_rest = 2 * (numerator % denominator);
  if (twice_rest > denominator || (twice_rest == denominator && quotient % 2 != 0)) ++quotient;
  return static_cast<std::int32_t>(quotient);
}

std::array<std::uint8_t, kPacHeaderBytes> EncodePacHeader(std::string_view title,
                                                          std::int16_t frame_count) {
  std::array<std::uint8_t, kPacHeaderBytes> bytes{};
  // A title longer than the field is cut, a shorter one filled up with blanks.
  for (std::size_t i = 0; i < kTitleBytes; ++i) {
    bytes[i] = i < title.size() ? static_cast<std::uint8_t>(title[i]) : std::uint8_t{' '};
  }
  PutInt16(bytes, kTitleBytes, frame_count);
  return bytes;
}

PacHeader DecodePacHeader(std::span<const std::uint8_t, kPacHeaderBytes> bytes) {
  PacHeader header;
  // Trailing blanks stay in the string, so its length is that of the field, not of the visible
  // title.
  header.title.assign(bytes.begin(), bytes.begin() + kTitleBytes);
  header.frame_count = GetInt16(bytes, kTitleBytes);
  return header;
}

std::array<std::uint8_t, kRecordHeaderBytes> EncodeRecordHeader(const PacRecordHeader& header) {
  std::array<std::uint8_t, kRecordHeaderBytes> bytes{};
  PutInt16(bytes, 0, header.slot);
  PutInt16(bytes, 2, header.top);
  PutInt16(bytes, 4, header.bottom);
  PutInt16(bytes, 6, header.left);
  PutInt16(bytes, 8, header.right);
  PutInt32(bytes, 10, header.block_last_word);
  return bytes;
}

PacRecordHeader DecodeRecordHeader(std::span<const std::uint8_t, kRecordHeaderBytes> bytes) {
  PacRecordHeader header;
  header.slot = GetInt16(bytes, 0);
  header.top = GetInt16(bytes, 2);
  header.bottom = GetInt16(bytes, 4);
  header.left = GetInt16(bytes, 6);
  header.right = GetInt16(bytes, 8);
  header.block_last_word = GetInt32(bytes, 10);
  return header;
}

bool IsSoundRecord(const PacRecordHeader& header, std::span<const std::uint8_t> block) {
  auto in_frame = [](int v) { return v >= 0 && v <= 98; };
  if (header.slot < 1 || header.slot > 32) return false;
  if (!in_frame(header.top) || !in_frame(header.bottom) || !in_frame(header.left) ||
      !in_frame(header.right) || header.left > header.right || header.top > header.bottom) {
    return false;
  }
  if (header.block_last_word < 0 || header.block_last_word > kLargestBlockLastWord) return false;
  // The extent is known to be ordered by now, so w and h are at least 1 and the unsigned casts
  // cannot wrap. Left 10, right 19, top 0, bottom 4 give 10 x 5 pixels, so the block needs at
  // least 54 bytes.
  const std::size_t w = static_cast<std::size_t>(header.right - header.left + 1);
  const std::size_t h = static_cast<std::size_t>(header.bottom - header.top + 1);
  if (block.size() < 4 + w * h) return false;
  // The block stores width - 1 and height - 1, hence the plain differences. The size test above
  // ensures that these 4 bytes exist.
  return GetInt16(block, 0) == header.right - header.left &&
         GetInt16(block, 2) == header.bottom - header.top;
}

std::array<std::uint8_t, kFmeHeaderBytes> EncodeFmeHeader(std::int32_t columns,
                                                          std::int32_t column_height) {
  std::array<std::uint8_t, kFmeHeaderBytes> bytes{};
  PutInt32(bytes, 0, -6);
  PutInt32(bytes, 4, -18);
  PutInt32(bytes, 8, 0);
  PutInt32(bytes, 12, 32);
  std::fill(bytes.begin() + 16, bytes.begin() + 32, std::uint8_t{' '});
  PutInt32(bytes, 32, columns);
  PutInt32(bytes, 36, column_height);
  PutInt32(bytes, 40, 0);
  PutInt32(bytes, 44, 0);
  std::fill(bytes.begin() + 48, bytes.end(), std::uint8_t{' '});
  return bytes;
}

FmeHeader DecodeFmeHeader(std::span<const std::uint8_t, kFmeHeaderBytes> bytes) {
  FmeHeader header;
  // A stored 40000 comes back as -25536, so a reader must expect negative values here.
  header.columns = GetInt16(bytes, 32);
  header.column_height = GetInt16(bytes, 36);
  header.compression = GetInt16(bytes, 40);
  header.coded_size = GetInt16(bytes, 44);
  return header;
}

}  // namespace brixo
