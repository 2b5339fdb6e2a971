// libpng reports its errors by a long jump back to the setjmp of RunRead;
// every object with a destructor lives in the caller's PictureJob, so the jump
// passes over nothing that needs cleaning up.
#include "interop/picture.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "interop/code_page.h"

#include "png/png_errors.h"

namespace brixo::interop {

namespace {

constexpr int kOpaque = 255;

// The most memory libpng may take for a chunk's inflated text or colour
// profile, unless the file itself is larger.
constexpr png_alloc_size_t kChunkBytesMost = 8 * 1024 * 1024;
// A PNG file's signature, and a chunk's frame around its data: length, type, CRC.
constexpr std::size_t kSignatureBytes = 8;
constexpr std::size_t kChunkFrameBytes = 12;
constexpr std::size_t kChunkTypeAt = 4;
constexpr std::size_t kChunkTypeBytes = 4;
constexpr std::size_t kChunkDataAt = kChunkTypeAt + kChunkTypeBytes;
// Chunks libpng leaves to its callers: ImageMagick's canvas (its width,
// height and the picture's x and y in it) and an animated PNG's control.
constexpr std::string_view kCanvasChunk = "caNv";
constexpr std::size_t kCanvasBytes = 16;
constexpr std::string_view kAnimationChunk = "acTL";
constexpr std::size_t kAnimationBytes = 8;
constexpr std::string_view kFrameControlChunk = "fcTL";  // before the IDAT: the still is frame 1
// The header (IHDR, the first chunk) and its fields' places in its data.
constexpr std::size_t kHeaderDataAt = kSignatureBytes + kChunkDataAt;
constexpr std::size_t kHeaderBytes = 13;
constexpr std::size_t kHeightAt = 4;
constexpr std::size_t kBitDepthAt = 8;
constexpr std::size_t kColourTypeAt = 9;
constexpr std::size_t kInterlaceAt = 12;
// The piece of inflated image data looked at, and dropped, at a time.
constexpr std::size_t kInflateSinkBytes = 64 * 1024;
constexpr int kAdam7Passes = 7;
// Image data may inflate this far past what the header's rows need before
// the file counts as damaged; a sound encoder writes not one byte more.
constexpr std::uint64_t kImageDataSlack = 64 * 1024;

struct PictureJob {
  std::span<const std::uint8_t> bytes;
  std::size_t position = 0;
  int max_width = 0;
  int max_height = 0;
  std::size_t max_pixels = 0;
  Picture picture;
  std::vector<std::uint8_t> buffer;  // the decoded rows
  std::vector<png_bytep> rows;
  bool too_large = false;
  png::PngFailure failure;
};

void OnRead(png_structp png, png_bytep data, png_size_t size) {
  auto* job = static_cast<PictureJob*>(png_get_io_ptr(png));
  if (job->bytes.size() - job->position < size) png_error(png, "the file is cut short");
  std::memcpy(data, job->bytes.data() + job->position, size);
  job->position += size;
}

// The helpers below make C++ objects; they are kept out of line so that
// none of those objects lives in the frame that setjmp saves.

// The colour table and its tRNS alpha, as the picture's palette and colours.
[[gnu::noinline]] void TakeIndexed(png_structp png, png_infop info, PictureJob& job) {
  Picture& p = job.picture;
  p.indexed = true;
  png_colorp entries = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &entries, &count) != 0) {
    for (int i = 0; i < count; ++i)
      p.palette.push_back({entries[i].red, entries[i].green, entries[i].blue});
  }
  png_bytep alpha = nullptr;
  int alpha_count = 0;
  png_get_tRNS(png, info, &alpha, &alpha_count, nullptr);
  p.indices = job.buffer;
  p.rgba.reserve(p.indices.size());
  for (std::uint8_t index : p.indices) {
    const auto& colour =
        index < p.palette.size() ? p.palette[index] : std::array<std::uint8_t, 3>{};
    const std::uint8_t a = index < alpha_count ? alpha[index] : kOpaque;
    p.rgba.push_back({colour[0], colour[1], colour[2], a});
  }
}

// A big-endian signed 32-bit number.
int SignedAt(const png_byte* bytes) {
  const png_uint_32 raw = png_get_uint_32(bytes);
  return raw > 0x7FFFFFFFu ? -static_cast<int>(~raw) - 1 : static_cast<int>(raw);
}

// The position (oFFs in pixels, else ImageMagick's caNv: canvas width and
// height, then the x and y offsets), the "Title" (an iTXt in UTF-8 before a
// tEXt or zTXt in Latin-1) and an APNG's frame count (its acTL).
[[gnu::noinline]] void TakeChunks(png_structp png, png_infop info, Picture& p) {
  png_int_32 x = 0;
  png_int_32 y = 0;
  int unit = 0;
  if (png_get_oFFs(png, info, &x, &y, &unit) != 0 && unit == PNG_OFFSET_PIXEL) {
    p.offset = std::array<int, 2>{static_cast<int>(x), static_cast<int>(y)};
  }
  png_unknown_chunkp chunks = nullptr;
  const int unknown = png_get_unknown_chunks(png, info, &chunks);
  for (int i = 0; i < unknown; ++i) {
    const png_unknown_chunk& chunk = chunks[i];
    const std::string_view name(reinterpret_cast<const char*>(chunk.name), kChunkTypeBytes);
    if (name == kCanvasChunk && chunk.size == kCanvasBytes && !p.offset) {
      p.offset = std::array<int, 2>{SignedAt(chunk.data + 8), SignedAt(chunk.data + 12)};
    }
    if (name == kAnimationChunk && chunk.size == kAnimationBytes) {
      p.animation_frames =
          static_cast<int>(std::min<png_uint_32>(png_get_uint_32(chunk.data), 0x7FFFFFFFu));
    }
    if (name == kFrameControlChunk) p.still_is_first_frame = true;
  }
  png_textp texts = nullptr;
  const int count = png_get_text(png, info, &texts, nullptr);
  bool unicode = false;
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(texts[i].key, "Title") != 0) continue;
    const bool itxt = texts[i].compression >= PNG_ITXT_COMPRESSION_NONE;
    if (unicode && !itxt) continue;
    const std::string text(texts[i].text, itxt ? texts[i].itxt_length : texts[i].text_length);
    p.title = itxt ? text : Latin1ToUtf8(text);
    unicode = itxt;
  }
}

// True when every chunk up to the IEND lies within the file, and the IEND
// is there: a last chunk whose frame is cut short counts as a chunk
// outside it. libpng takes
// (and clears) the memory a chunk's header claims before it reads the
// chunk, so an 81-byte file whose suggested palette claims 1.9 GB would
// take 1.9 GB before it was found short; its chunk limit does not cover
// every kind of chunk.
bool ChunksWithinFile(std::span<const std::uint8_t> bytes) {
  std::size_t at = kSignatureBytes;
  while (bytes.size() - at >= kChunkFrameBytes) {
    const png_uint_32 length = png_get_uint_32(bytes.data() + at);
    if (length > bytes.size() - at - kChunkFrameBytes) return false;
    if (std::memcmp(bytes.data() + at + kChunkTypeAt, "IEND", kChunkTypeBytes) == 0) return true;
    at += kChunkFrameBytes + length;
  }
  return false;
}

// The bytes the header's image inflates to: every row, of every interlace
// pass, is a filter byte and its packed pixels. 0 for a header that is
// refused before any row is read: no IHDR first, an unknown colour type, or
// a picture larger than the caller takes.
std::uint64_t InflatedImageBytes(std::span<const std::uint8_t> bytes, const PictureJob& job) {
  if (bytes.size() < kHeaderDataAt + kHeaderBytes ||
      std::memcmp(bytes.data() + kHeaderDataAt - kChunkTypeBytes, "IHDR", kChunkTypeBytes) != 0) {
    return 0;
  }
  const png_byte* h = bytes.data() + kHeaderDataAt;
  const std::uint64_t width = png_get_uint_32(h);
  const std::uint64_t height = png_get_uint_32(h + kHeightAt);
  if (width > static_cast<std::uint64_t>(job.max_width) ||
      height > static_cast<std::uint64_t>(job.max_height) || width * height > job.max_pixels) {
    return 0;
  }
  int channels = 0;
  switch (h[kColourTypeAt]) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
      channels = 1;
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      channels = 2;
      break;
    case PNG_COLOR_TYPE_RGB:
      channels = 3;
      break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      channels = 4;
      break;
    default:
      return 0;
  }
  const std::uint64_t bits = static_cast<std::uint64_t>(channels) * h[kBitDepthAt];
  const auto rows_of = [&](std::uint64_t w, std::uint64_t rows) {
    return w == 0 || rows == 0 ? 0 : rows * (1 + (w * bits + 7) / 8);
  };
  if (h[kInterlaceAt] == PNG_INTERLACE_NONE) return rows_of(width, height);
  // Adam7: each pass takes every step-th pixel from a start, across and down.
  static constexpr int kStartX[kAdam7Passes] = {0, 4, 0, 2, 0, 1, 0};
  static constexpr int kStartY[kAdam7Passes] = {0, 0, 4, 0, 2, 0, 1};
  static constexpr int kStepX[kAdam7Passes] = {8, 8, 4, 4, 2, 2, 1};
  static constexpr int kStepY[kAdam7Passes] = {8, 8, 8, 4, 4, 2, 2};
  std::uint64_t total = 0;
  for (int p = 0; p < kAdam7Passes; ++p) {
    const std::uint64_t w = (width + kStepX[p] - 1 - kStartX[p]) / kStepX[p];
    const std::uint64_t rows = (height + kStepY[p] - 1 - kStartY[p]) / kStepY[p];
    total += rows_of(width > static_cast<std::uint64_t>(kStartX[p]) ? w : 0,
                     height > static_cast<std::uint64_t>(kStartY[p]) ? rows : 0);
  }
  return total;
}

// False when the IDAT chunks (the file's chunks already found within it)
// inflate to more than `most` bytes. libpng inflates whatever follows the
// last row only to find the stream's end, so a few MB of such data would
// hold the converter for seconds; this pass stops at `most`. Damage of
// another kind is left for libpng to report.
bool ImageDataWithin(std::span<const std::uint8_t> bytes, std::uint64_t most) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return true;
  std::array<std::uint8_t, kInflateSinkBytes> sink;
  std::uint64_t inflated = 0;
  int rc = Z_OK;
  for (std::size_t at = kSignatureBytes; rc == Z_OK && bytes.size() - at >= kChunkFrameBytes;) {
    const png_uint_32 length = png_get_uint_32(bytes.data() + at);
    const bool idat = std::memcmp(bytes.data() + at + kChunkTypeAt, "IDAT", kChunkTypeBytes) == 0;
    if (std::memcmp(bytes.data() + at + kChunkTypeAt, "IEND", kChunkTypeBytes) == 0) break;
    z.next_in = const_cast<Bytef*>(bytes.data() + at + kChunkDataAt);
    z.avail_in = idat ? length : 0;
    while (rc == Z_OK && z.avail_in > 0 && inflated <= most) {
      z.next_out = sink.data();
      z.avail_out = static_cast<uInt>(sink.size());
      rc = inflate(&z, Z_NO_FLUSH);
      inflated += sink.size() - z.avail_out;
    }
    if (inflated > most) break;
    at += kChunkFrameBytes + length;
  }
  inflateEnd(&z);
  return inflated <= most;
}

bool RunRead(PictureJob& job) {
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &job.failure, png::OnError, png::OnWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &job, OnRead);
  static constexpr png_byte kKept[] = {'c', 'a', 'N', 'v', 0, 'a', 'c', 'T', 'L', 0};
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kKept, 2);
  // An APNG's frame control is kept only before the image data: there it
  // makes the still image the animation's first frame.
  static constexpr png_byte kFrameControl[] = {'f', 'c', 'T', 'L', 0};
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kFrameControl, 1);
  // No chunk of a sound file inflates past the larger of the file and
  // kChunkBytesMost.
  png_set_chunk_malloc_max(png, std::max<png_alloc_size_t>(job.bytes.size(), kChunkBytesMost));
  png_read_info(png, info);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kFrameControl, 1);
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bit_depth = 0;
  int colour_type = 0;
  int interlace = 0;
  png_get_IHDR(png, info, &width, &height, &bit_depth, &colour_type, &interlace, nullptr, nullptr);
  job.picture.width = static_cast<int>(width);
  job.picture.height = static_cast<int>(height);
  if (width > static_cast<png_uint_32>(job.max_width) ||
      height > static_cast<png_uint_32>(job.max_height) ||
      static_cast<std::uint64_t>(width) * height > job.max_pixels) {
    job.too_large = true;
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
  }
  const bool indexed = colour_type == PNG_COLOR_TYPE_PALETTE;
  if (indexed) {
    if (bit_depth < 8) png_set_packing(png);
  } else {
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, kOpaque, PNG_FILLER_AFTER);
  }
  if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const std::size_t row_bytes = png_get_rowbytes(png, info);
  job.buffer.assign(row_bytes * height, 0);
  for (png_uint_32 y = 0; y < height; ++y) job.rows.push_back(job.buffer.data() + row_bytes * y);
  png_read_image(png, job.rows.data());
  png_read_end(png, info);
  if (indexed) {
    TakeIndexed(png, info, job);
  } else {
    job.picture.rgba.resize(static_cast<std::size_t>(width) * height);
    std::memcpy(job.picture.rgba.data(), job.buffer.data(), job.buffer.size());
  }
  TakeChunks(png, info, job.picture);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

std::optional<Picture> DecodePngPicture(std::span<const std::uint8_t> bytes, int max_width,
                                        int max_height, std::size_t max_pixels,
                                        std::string* error) {
  if (bytes.size() < kSignatureBytes || png_sig_cmp(bytes.data(), 0, kSignatureBytes) != 0) {
    *error = "not a PNG file";
    return std::nullopt;
  }
  if (!ChunksWithinFile(bytes)) {
    *error = "damaged PNG: the file is cut short";
    return std::nullopt;
  }
  PictureJob job;
  job.bytes = bytes;
  job.max_width = max_width;
  job.max_height = max_height;
  job.max_pixels = max_pixels;
  if (const std::uint64_t need = InflatedImageBytes(bytes, job);
      need != 0 && !ImageDataWithin(bytes, need + kImageDataSlack)) {
    *error = "damaged PNG: its image data inflate to more than its rows need";
    return std::nullopt;
  }
  if (!RunRead(job)) {
    *error = "damaged PNG: " +
             (job.failure.message.empty() ? std::string("out of memory") : job.failure.message);
    return std::nullopt;
  }
  if (job.too_large) {
    const std::size_t pixels = static_cast<std::size_t>(job.picture.width) * job.picture.height;
    *error = "the image is " + std::to_string(job.picture.width) + " x " +
             std::to_string(job.picture.height) + ", larger than " + std::to_string(max_width) +
             " x " + std::to_string(max_height);
    if (job.picture.width <= max_width && job.picture.height <= max_height) {
      *error = "the image has " + std::to_string(pixels) + " pixels, more than the " +
               std::to_string(max_pixels) + " allowed";
    }
    return std::nullopt;
  }
  return std::move(job.picture);
}

}  // namespace brixo::interop
