#include "files/run_length.h"

#include <algorithm>
#include <cstddef>

#include "files/pac_format.h"

namespace brixo {

namespace {

// Rows and bytes a column may pass before a literal run is cut.
constexpr int kColumnLimit = 99;
// The last bytes of the data area are never decoded.
constexpr std::int64_t kMargin = 20;

}  // namespace

void DecodeFmeColumns(Editor& ed, std::span<const std::uint8_t> file, int w, int h, int l) {
  if (w <= 0 || l <= 0 || file.size() <= kFmeHeaderBytes) return;
  const Point origin = ed.layout.PreviewOrigin;
  const int off_x = RoundHalfEven(99 - w, 2);
  const int off_y = RoundHalfEven(99 - std::max(h, 0), 2);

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

  // Kept inside the 99 x 99 frame: a column that passes more rows than H
  // would otherwise draw above the picture and over the panel.
  auto plot = [&](int e, int r, std::uint8_t colour) {
    const int x = origin.x + off_x + e;
    const int y = origin.y + off_y + h - r;
    if (x < origin.x || x > origin.x + 98 || y < origin.y || y > origin.y + 98) return;
    ed.kit.DrawPoint(platform::kSet, colour, x, y);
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

}  // namespace brixo
