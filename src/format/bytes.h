// Little-endian fields and the one rounding rule of the file formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace brixo::format {

// The 16- and 32-bit little-endian field at `offset`; the bytes must be there.
std::int16_t GetInt16(std::span<const std::uint8_t> bytes, std::size_t offset);
std::int32_t GetInt32(std::span<const std::uint8_t> bytes, std::size_t offset);
// Writes the low 16 or 32 bits of `value` little-endian at `offset`.
void PutInt16(std::span<std::uint8_t> bytes, std::size_t offset, std::int32_t value);
void PutInt32(std::span<std::uint8_t> bytes, std::size_t offset, std::int32_t value);

// The nearest integer to numerator / denominator (both not negative,
// denominator above 0), a half going to the even neighbour. Used wherever a
// fraction becomes a whole number: stored block sizes, centring.
constexpr std::int32_t RoundHalfEven(std::int64_t numerator, std::int64_t denominator) {
  std::int64_t quotient = numerator / denominator;
  const std::int64_t twice_rest = 2 * (numerator % denominator);
  if (twice_rest > denominator || (twice_rest == denominator && quotient % 2 != 0)) ++quotient;
  return static_cast<std::int32_t>(quotient);
}

}  // namespace brixo::format
