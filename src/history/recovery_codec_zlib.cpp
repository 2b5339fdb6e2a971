#include <zlib.h>

#include <array>

#include "history/recovery_codec.h"

namespace brixo::recovery_codec {

namespace {

// How the image is packed: zlib's fastest level, with a 4 KiB window and a
// smaller match table than its defaults (48 KiB of deflate state instead of
// 256 KiB; a work image packs as small either way, within 1%). Any zlib
// stream reads back the same, so files packed with other settings load too.
constexpr int kPackLevel = 1;
constexpr int kWindowBits = 12;
constexpr int kMemoryLevel = 6;
// Packed bytes are taken from deflate this many at a time.
constexpr std::size_t kOutputBytes = 4 * 1024;

}  // namespace

std::uint32_t Crc32(std::initializer_list<std::span<const std::uint8_t>> parts) {
  uLong crc = crc32(0L, Z_NULL, 0);
  for (const auto part : parts) crc = crc32(crc, part.data(), static_cast<uInt>(part.size()));
  return static_cast<std::uint32_t>(crc);
}

std::optional<std::size_t> Pack(const std::function<std::span<const std::uint8_t>()>& next,
                                std::vector<std::uint8_t>& out) {
  z_stream z{};
  if (deflateInit2(&z, kPackLevel, Z_DEFLATED, kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    return std::nullopt;
  }
  // The output grows as deflate fills a buffer, so it takes only the memory
  // its packed form needs.
  std::array<std::uint8_t, kOutputBytes> buffer;
  std::size_t fed = 0;
  int rc = Z_OK;
  for (bool last = false; rc == Z_OK;) {
    if (z.avail_in == 0 && !last) {
      const std::span<const std::uint8_t> piece = next();
      last = piece.empty();
      fed += piece.size();
      z.next_in = const_cast<Bytef*>(piece.data());
      z.avail_in = static_cast<uInt>(piece.size());
    }
    z.next_out = buffer.data();
    z.avail_out = static_cast<uInt>(buffer.size());
    rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
    if (rc == Z_BUF_ERROR) rc = Z_OK;  // no progress possible until the next piece
    out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
  }
  deflateEnd(&z);
  if (rc != Z_STREAM_END) return std::nullopt;
  return fed;
}

std::optional<std::vector<std::uint8_t>> Unpack(std::span<const std::uint8_t> packed,
                                                std::size_t bytes) {
  std::vector<std::uint8_t> image(bytes);
  uLongf unpacked = static_cast<uLongf>(bytes);
  const int rc =
      uncompress(image.data(), &unpacked, packed.data(), static_cast<uLong>(packed.size()));
  if (rc != Z_OK || unpacked != bytes) return std::nullopt;
  return image;
}

std::size_t PackBound(std::size_t bytes) { return compressBound(static_cast<uLong>(bytes)); }

}  // namespace brixo::recovery_codec
