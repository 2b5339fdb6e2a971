/*
 * Reads and writes little-endian fields byte by byte, so the result does not depend on the
 * machine's own byte order or alignment.
 */
#include "format/bytes.h"

namespace brixo::format {

std::int16_t GetInt16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  // Assembled as an int, then narrowed to get the sign: FE FF gives -2.
  return static_cast<std::int16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::int32_t GetInt32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  // Unsigned arithmetic keeps the shift by 24 clear of the sign bit.
  const std::uint32_t value = static_cast<std::uint32_t>(bytes[offset]) |
                              (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
                              (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
                              (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
  return static_cast<std::int32_t>(value);
}

void PutInt16(std::span<std::uint8_t> bytes, std::size_t offset, std::int32_t value) {
  // Unsigned bits make the right shifts well defined for negative values; -6 is written as FA FF
  // FF FF.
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

}  // namespace brixo::format
