// How the recovery file packs its work image and checks its bytes: zlib's
// deflate stream and CRC-32. Native builds use zlib (recovery_codec_zlib.cpp);
// the web edition, which has no zlib, uses the browser's own deflate streams
// (recovery_codec_web.cpp). Either one reads the other's files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

namespace brixo::recovery_codec {

// CRC-32 (the polynomial of zlib and PNG) of the parts one after another.
std::uint32_t Crc32(std::initializer_list<std::span<const std::uint8_t>> parts);

// Appends to `out` the zlib stream of the bytes `next` hands over a piece at
// a time (an empty piece ends them); the number of bytes taken in, or
// nothing when packing failed.
std::optional<std::size_t> Pack(const std::function<std::span<const std::uint8_t>()>& next,
                                std::vector<std::uint8_t>& out);

// The `bytes` bytes that the zlib stream `packed` holds, when it is whole and
// unpacks to exactly that many; nothing otherwise. Never takes more than
// `bytes` of memory for the result, whatever the stream claims.
std::optional<std::vector<std::uint8_t>> Unpack(std::span<const std::uint8_t> packed,
                                                std::size_t bytes);

// The longest zlib stream that `bytes` bytes can pack to.
std::size_t PackBound(std::size_t bytes);

}  // namespace brixo::recovery_codec
