// The web edition's packing: the browser's CompressionStream and
// DecompressionStream in their "deflate" form, which is the zlib stream the
// native editor writes and reads. They run beside the page, and the editor
// sleeps (Asyncify) until they are done, so the page keeps its thread.
#include <emscripten.h>

#include <array>

#include "history/recovery_codec.h"

// Packs (unpack 0) or unpacks (1) `size` bytes at `data`; the result, at most
// `limit` bytes, waits in the page for brixo_codec_take. Its length, or -1
// when the stream is not whole or would come out longer than `limit`.
// clang-format off
EM_ASYNC_JS(double, brixo_codec_run, (int unpack, const std::uint8_t* data, double size, double limit), {
  try {
    const input = HEAPU8.slice(data, data + size);
    const codec = unpack ? new DecompressionStream('deflate') : new CompressionStream('deflate');
    const reader = new Blob([input]).stream().pipeThrough(codec).getReader();
    const chunks = [];
    let total = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      total += value.length;
      if (total > limit) {
        reader.cancel().catch(() => {});
        return -1;
      }
      chunks.push(value);
    }
    const out = new Uint8Array(total);
    let at = 0;
    for (const chunk of chunks) {
      out.set(chunk, at);
      at += chunk.length;
    }
    Module.brixoCodecResult = out;
    return total;
  } catch (e) {
    return -1;
  }
});
EM_JS(void, brixo_codec_take, (std::uint8_t* out), {
  HEAPU8.set(Module.brixoCodecResult, out);
  Module.brixoCodecResult = null;
});
// clang-format on

namespace brixo::recovery_codec {

namespace {

constexpr std::uint32_t kCrcPolynomial = 0xEDB88320u;  // reflected, as zlib's
constexpr int kBitsPerByte = 8;

constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < table.size(); ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < kBitsPerByte; ++k) c = (c & 1u) != 0 ? kCrcPolynomial ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

// The browser's codec over `input`; nothing when it fails or the result
// would be longer than `limit`.
std::optional<std::vector<std::uint8_t>> Run(bool unpack, std::span<const std::uint8_t> input,
                                             std::size_t limit) {
  const double length = brixo_codec_run(
      unpack ? 1 : 0, input.data(), static_cast<double>(input.size()), static_cast<double>(limit));
  if (!(length >= 0)) return std::nullopt;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(length));
  brixo_codec_take(out.data());
  return out;
}

}  // namespace

std::uint32_t Crc32(std::initializer_list<std::span<const std::uint8_t>> parts) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (const auto part : parts) {
    for (const std::uint8_t byte : part) c = kCrcTable[(c ^ byte) & 0xFFu] ^ (c >> kBitsPerByte);
  }
  return c ^ 0xFFFFFFFFu;
}

std::optional<std::size_t> Pack(const std::function<std::span<const std::uint8_t>()>& next,
                                std::vector<std::uint8_t>& out) {
  std::vector<std::uint8_t> whole;
  for (auto piece = next(); !piece.empty(); piece = next()) {
    whole.insert(whole.end(), piece.begin(), piece.end());
  }
  const auto packed = Run(false, whole, PackBound(whole.size()));
  if (!packed) return std::nullopt;
  out.insert(out.end(), packed->begin(), packed->end());
  return whole.size();
}

std::optional<std::vector<std::uint8_t>> Unpack(std::span<const std::uint8_t> packed,
                                                std::size_t bytes) {
  auto image = Run(true, packed, bytes);
  if (!image || image->size() != bytes) return std::nullopt;
  return image;
}

// As zlib's compressBound, so that a file the native editor wrote fits.
std::size_t PackBound(std::size_t bytes) {
  return bytes + (bytes >> 12) + (bytes >> 14) + (bytes >> 25) + 13;
}

}  // namespace brixo::recovery_codec
