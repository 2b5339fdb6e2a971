#include "interop/fme_model.h"

#include <algorithm>
#include <cstddef>

#include "files/pac_format.h"

namespace brixo::interop {

namespace {

// The coded form: rows and bytes a column may pass before a literal run is
// cut, and the bytes at the end of the data area that are never decoded.
constexpr int kColumnLimit = 99;
constexpr std::int64_t kMargin = 20;
// Coded pictures are limited to this many columns and rows before decoding,
// as the editor limits them, so a coded file comes out as the editor shows it.
constexpr int kCodedLimit = 98;

// Draws the run-length coded columns of `bytes` into `frame`, as the editor's
// column decoder draws them into its preview square.
void DecodeColumns(std::span<const std::uint8_t> bytes, int w, int h, int l, Frame& frame) {
  if (w <= 0 || l <= 0 || bytes.size() <= kFmeHeaderBytes) return;
  const int off_x = RoundHalfEven(99 - w, 2);
  const int off_y = RoundHalfEven(99 - std::max(h, 0), 2);
  const std::span<const std::uint8_t> coded = bytes.subspan(
      kFmeHeaderBytes,
      std::min<std::size_t>(static_cast<std::size_t>(l), bytes.size() - kFmeHeaderBytes));
  const std::size_t table_bytes = 4 * static_cast<std::size_t>(w);
  if (coded.size() <= table_bytes) return;  // no data area
  const std::span<const std::uint8_t> data = coded.subspan(table_bytes);
  const auto length = static_cast<std::int64_t>(data.size());
  auto at = [&](std::int64_t position) { return data[static_cast<std::size_t>(position - 1)]; };

  // Column starts in the data area, counted from 1: p(e) = T(e) - b + 1.
  const std::int64_t base = static_cast<std::int16_t>(GetInt32(coded, 0) & 0xFFFF);
  auto start = [&](int e) -> std::int64_t {
    if (e > w) return 0;  // the table has no end for the last column
    return static_cast<std::int64_t>(GetInt32(coded, 4 * static_cast<std::size_t>(e - 1))) - base +
           1;
  };
  auto plot = [&](int e, int r, std::uint8_t index) {
    const int x = off_x + e;
    const int y = off_y + h - r;
    if (x < 0 || x >= kFrameSide || y < 0 || y >= kFrameSide) return;
    frame.set(x, y, index);
  };

  for (int e = 1; e <= w; ++e) {
    const std::int64_t p = start(e);
    const std::int64_t next = start(e + 1);
    if (p < 1 || p > length) continue;
    std::int64_t i = 0;
    int r = 0;
    bool done = false;
    while (!done) {
      if (p + i == next || p + i > length) break;
      const std::uint8_t control = at(p + i);
      ++i;
      if (control < 128) {
        for (int n = 0; n < control; ++n) {
          if (i >= kColumnLimit || r >= kColumnLimit) break;
          if (p + i > length) {
            done = true;
            break;
          }
          plot(e, r, at(p + i));
          ++r;
          ++i;
          if (p + i >= length - kMargin) break;
        }
      } else {
        r += control - 128;
      }
      if (p + i >= length - kMargin) done = true;
    }
  }
}

}  // namespace

std::optional<Frame> DecodeFme(std::span<const std::uint8_t> bytes, std::string* error) {
  if (bytes.size() < kFmeHeaderBytes) {
    *error = "too short for a frame file (" + std::to_string(bytes.size()) +
             " bytes; the header alone has 56)";
    return std::nullopt;
  }
  const FmeHeader header = DecodeFmeHeader(bytes.first<kFmeHeaderBytes>());
  Frame frame;
  if (header.compression != 0) {
    DecodeColumns(bytes, std::min<int>(header.columns, kCodedLimit),
                  std::min<int>(header.column_height, kCodedLimit), header.coded_size, frame);
    return frame;
  }
  const int w = header.columns;
  const int h = header.column_height;
  const std::string size = std::to_string(w) + " x " + std::to_string(h);
  if (w < 0 || h < 0 || w > kFrameSide || h > kFrameSide) {
    *error = "its header gives a frame of " + size + "; a frame is at most 99 x 99";
    return std::nullopt;
  }
  const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  if (bytes.size() - kFmeHeaderBytes < pixels) {
    *error = "it holds " + std::to_string(bytes.size() - kFmeHeaderBytes) +
             " pixel bytes, fewer than the " + std::to_string(pixels) + " of its " + size +
             " frame";
    return std::nullopt;
  }
  std::size_t d = kFmeHeaderBytes;
  for (int column = 0; column < w; ++column) {
    for (int j = 0; j < h; ++j) frame.set(column, h - 1 - j, bytes[d++]);
  }
  return frame;
}

std::vector<std::uint8_t> EncodeFme(const Frame& frame) {
  const Extent extent = UsedExtent(frame).value_or(Extent{});
  const int w = extent.width();
  const int h = extent.height();
  const auto header = EncodeFmeHeader(w, h);
  std::vector<std::uint8_t> bytes(header.begin(), header.end());
  // The writer's block of the turned frame holds words 2..n: 2n - 2 bytes.
  const std::int32_t last_word = StoredBlockLastWord(h, w);
  std::vector<std::uint8_t> data(2 * static_cast<std::size_t>(last_word) - 2, 0);
  std::size_t d = 0;
  for (int x = extent.left; x <= extent.right; ++x) {
    for (int y = extent.bottom; y >= extent.top; --y) data[d++] = frame.at(x, y);
  }
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

}  // namespace brixo::interop
