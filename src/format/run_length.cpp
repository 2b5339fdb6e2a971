// The run-length coded column form of frame files.
#include <algorithm>
#include <cstddef>

#include "format/fme.h"

namespace brixo::format {

namespace {

// Rows and bytes a column may pass before a literal run is cut.
constexpr int kColumnLimit = kFrameSide;
// The last bytes of the data area are never decoded.
constexpr std::int64_t kMargin = 20;
// Control bytes from this value on skip rows; below it they start a literal run.
constexpr std::uint8_t kSkipBase = 128;

}  // namespace

void DecodeFmeColumns(std::span<const std::uint8_t> file, int w, int h, int l, FrameLayer& layer) {
  if (w <= 0 || l <= 0 || file.size() <= kFmeHeaderBytes) return;
  const int off_x = RoundHalfEven(kFrameSide - w, 2);
  const int off_y = RoundHalfEven(kFrameSide - std::max(h, 0), 2);

  // The coded data as far as the file holds it: the column table, then D.
  const std::span<const std::uint8_t> coded = file.subspan(
      kFmeHeaderBytes,
      std::min<std::size_t>(static_cast<std::size_t>(l), file.size() - kFmeHeaderBytes));
  const std::size_t table_bytes = 4 * static_cast<std::size_t>(w);
  if (coded.size() <= table_bytes) return;  // D is empty
  const std::span<const std::uint8_t> data = coded.subspan(table_bytes);
  const auto length = static_cast<std::int64_t>(data.size());
  auto at = [&](std::int64_t position) { return data[static_cast<std::size_t>(position - 1)]; };

  // Column starts in D, counted from 1: p(e) = T(e) - b + 1.
  const std::int64_t base = static_cast<std::int16_t>(GetInt32(coded, 0) & 0xFFFF);
  auto start = [&](int e) -> std::int64_t {
    if (e > w) return 0;  // the table has no end for the last column
    return static_cast<std::int64_t>(GetInt32(coded, 4 * static_cast<std::size_t>(e - 1))) - base +
           1;
  };

  // Kept inside the frame: a column that passes more rows than H would
  // otherwise draw above the picture.
  auto plot = [&](int e, int r, std::uint8_t index) {
    const int x = off_x + e;
    const int y = off_y + h - r;
    if (x < 0 || x > kFrameLast || y < 0 || y > kFrameLast) return;
    layer.draw(x, y, index);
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
      if (control < kSkipBase) {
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
        r += control - kSkipBase;
      }
      if (p + i >= length - kMargin) done = true;
    }
  }
}

}  // namespace brixo::format
