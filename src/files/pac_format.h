// Byte layouts of the pack and frame files, as plain functions over bytes.
// All numbers are little-endian; offsets count from 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace brixo {

inline constexpr std::size_t kTitleBytes = 17;
inline constexpr std::size_t kPacHeaderBytes = kTitleBytes + 2;  // title, frame count
inline constexpr std::size_t kRecordHeaderBytes = 14;
inline constexpr std::size_t kPaletteBytes = 768;
inline constexpr std::size_t kFmeHeaderBytes = 56;

// The largest stored block a 99 x 99 frame needs, and the record holding it.
inline constexpr std::int32_t kLargestBlockLastWord = 5003;
inline constexpr std::size_t kLargestRecordBytes =
    kRecordHeaderBytes + 2 * static_cast<std::size_t>(kLargestBlockLastWord) + 2;
// A pack holding all 32 slots at the largest extent.
inline constexpr std::size_t kLargestPacBytes =
    kPacHeaderBytes + 32 * kLargestRecordBytes + kPaletteBytes;
static_assert(kLargestRecordBytes == 10022);

// Little-endian fields.
std::int16_t GetInt16(std::span<const std::uint8_t> bytes, std::size_t offset);
std::int32_t GetInt32(std::span<const std::uint8_t> bytes, std::size_t offset);
void PutInt16(std::span<std::uint8_t> bytes, std::size_t offset, std::int32_t value);
void PutInt32(std::span<std::uint8_t> bytes, std::size_t offset, std::int32_t value);

// The nearest integer to numerator / denominator (both not negative,
// denominator above 0), a half going to the even neighbour.
std::int32_t RoundHalfEven(std::int64_t numerator, std::int64_t denominator);

// Offset 0: the title, 17 bytes blank-padded; offset 17: the frame count.
std::array<std::uint8_t, kPacHeaderBytes> EncodePacHeader(std::string_view title,
                                                          std::int16_t frame_count);
struct PacHeader {
  std::string title;  // 17 bytes as stored
  std::int16_t frame_count = 0;
};
PacHeader DecodePacHeader(std::span<const std::uint8_t, kPacHeaderBytes> bytes);

// The 14 bytes in front of a stored block: note the extent order top,
// bottom, left, right, unlike the slot's own record.
struct PacRecordHeader {
  std::int16_t slot = 0;
  std::int16_t top = 0;
  std::int16_t bottom = 0;
  std::int16_t left = 0;
  std::int16_t right = 0;
  std::int32_t block_last_word = 0;
};
std::array<std::uint8_t, kRecordHeaderBytes> EncodeRecordHeader(const PacRecordHeader& header);
PacRecordHeader DecodeRecordHeader(std::span<const std::uint8_t, kRecordHeaderBytes> bytes);

// Whether a decoded record is one this editor can hold: a slot 1..32, an
// extent inside the 99 x 99 frame, a block of at most the largest size that
// holds its image (header words matching the extent). `block` is the record's
// 2n + 2 block bytes.
bool IsSoundRecord(const PacRecordHeader& header, std::span<const std::uint8_t> block);

// The 56-byte header of a frame file as the writer lays it out: -6, -18, 0,
// 32, 16 blanks, W, H, compression 0, coded size 0, 8 blanks.
std::array<std::uint8_t, kFmeHeaderBytes> EncodeFmeHeader(std::int32_t columns,
                                                          std::int32_t column_height);
// The four fields the reader takes, each the low 16 bits of its 32-bit field.
struct FmeHeader {
  std::int16_t columns = 0;        // W, offset 32
  std::int16_t column_height = 0;  // H, offset 36
  std::int16_t compression = 0;    // offset 40, 0 = raw
  std::int16_t coded_size = 0;     // L, offset 44
};
FmeHeader DecodeFmeHeader(std::span<const std::uint8_t, kFmeHeaderBytes> bytes);

}  // namespace brixo
