// Scaling of the emulated screen into window memory with nearest-neighbour
// sampling, converting only what changed since the last showing.
#include "platform/window_view.h"

#include <algorithm>
#include <cstring>

#include "platform/png_writer.h"

namespace brixo::platform {

namespace {

constexpr int kViewWidth = 640;  // both modes are shown at 640 x 480's proportions
constexpr int kViewHeight = 480;

int FloorDiv(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

template <int kBpp>
std::uint8_t* Fill(std::uint8_t* out, std::uint32_t value, int n) {
  for (; n > 0; --n, out += kBpp) std::memcpy(out, &value, kBpp);
  return out;
}

// The picture the view draws: where it lies, how screen pixels spread over
// window pixels, and their colours.
struct Picture {
  const ViewRect& rect;
  const std::vector<int>& col_start;
  const std::uint8_t* screen;
  int src_w, src_h;
  const std::array<std::uint32_t, 256>& lut;
  std::uint32_t black;
};

// Walks window row wy, columns x0 .. x1 - 1, as runs of one window pixel
// value: run(value, count) from left to right. Screen column s covers view
// columns col_start[s] .. col_start[s + 1] - 1, so each screen pixel is
// looked up once per row.
template <typename Run>
void ForEachRun(const Picture& p, int wy, int x0, int x1, Run&& run) {
  const int vy = wy - p.rect.y;
  if (vy < 0 || vy >= p.rect.h || p.src_w == 0) {
    run(p.black, x1 - x0);
    return;
  }
  const int view_x0 = std::clamp(x0, p.rect.x, p.rect.x + p.rect.w);
  const int view_x1 = std::clamp(x1, p.rect.x, p.rect.x + p.rect.w);
  if (view_x0 > x0) run(p.black, view_x0 - x0);
  if (view_x0 < view_x1) {
    const std::uint8_t* in =
        p.screen + static_cast<std::ptrdiff_t>(vy * p.src_h / p.rect.h) * p.src_w;
    int x = view_x0;
    for (int sx = (view_x0 - p.rect.x) * p.src_w / p.rect.w; x < view_x1; ++sx) {
      const int run_end =
          std::min(view_x1, p.rect.x + p.col_start[static_cast<std::size_t>(sx) + 1]);
      run(p.lut[in[sx]], run_end - x);
      x = run_end;
    }
  }
  if (x1 > view_x1) run(p.black, x1 - view_x1);
}

// Window row wy, columns x0 .. x1 - 1, into out as pixel values.
template <int kBpp>
void DrawRow(const Picture& p, int wy, int x0, int x1, std::uint8_t* out) {
  ForEachRun(p, wy, x0, x1,
             [&out](std::uint32_t value, int n) { out = Fill<kBpp>(out, value, n); });
}

// Window row wy, columns x0 .. x1 - 1, into out as one bit a pixel, set
// where the pixel's value is `one`; lsb_first puts the leftmost pixel of
// each byte in its lowest bit.
void DrawBitRow(const Picture& p, int wy, int x0, int x1, std::uint32_t one, bool lsb_first,
                std::uint8_t* out) {
  std::memset(out, 0, static_cast<std::size_t>(x1 - x0 + 7) / 8);
  int at = 0;
  ForEachRun(p, wy, x0, x1, [&](std::uint32_t value, int n) {
    if (value == one) {
      for (int i = at; i < at + n; ++i) {
        out[i / 8] |= static_cast<std::uint8_t>(lsb_first ? 1u << (i % 8) : 0x80u >> (i % 8));
      }
    }
    at += n;
  });
}

// Rows of `part`, each of row_bytes drawn by row(wy, out); a window row
// showing the same screen row as the one above it is a copy of that row.
template <typename Row>
void DrawRows(const Picture& p, const ViewRect& part, std::uint8_t* out, int pitch,
              std::size_t row_bytes, Row&& row) {
  int last_source = -1;  // the screen row of the row above, or -1
  for (int wy = part.y; wy < part.y + part.h; ++wy, out += pitch) {
    const int vy = wy - p.rect.y;
    const int source = vy >= 0 && vy < p.rect.h ? vy * p.src_h / p.rect.h : -1;
    if (wy > part.y && source == last_source) {
      std::memcpy(out, out - pitch, row_bytes);
      continue;
    }
    row(wy, out);
    last_source = source;
  }
}

template <int kBpp>
void DrawRect(const Picture& p, const ViewRect& part, std::uint8_t* out, int pitch) {
  DrawRows(p, part, out, pitch, static_cast<std::size_t>(part.w) * kBpp,
           [&](int wy, std::uint8_t* row) { DrawRow<kBpp>(p, wy, part.x, part.x + part.w, row); });
}

}  // namespace

ViewRect FitView(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  ViewRect rect;
  const int scale = std::min(width / kViewWidth, height / kViewHeight);
  if (scale >= 1) {
    rect.w = kViewWidth * scale;
    rect.h = kViewHeight * scale;
  } else if (width * 3 <= height * 4) {
    rect.w = width;
    rect.h = std::max(1, width * 3 / 4);
  } else {
    rect.h = height;
    rect.w = std::max(1, height * 4 / 3);
  }
  rect.x = (width - rect.w) / 2;
  rect.y = (height - rect.h) / 2;
  return rect;
}

int FitScale(int width, int height) {
  return std::max(1, std::min(width / kViewWidth, height / kViewHeight));
}

void ViewToScreen(const ViewRect& view, int screen_w, int screen_h, int x, int y, int* screen_x,
                  int* screen_y) {
  if (view.w <= 0 || view.h <= 0) {
    *screen_x = 0;
    *screen_y = 0;
    return;
  }
  *screen_x = FloorDiv((x - view.x) * screen_w, view.w);
  *screen_y = FloorDiv((y - view.y) * screen_h, view.h);
}

ViewRect WindowView::Update(const Display& display, const ViewTarget& target,
                            const MapColour& map) {
  // Memory laid out anew (another pitch) holds nothing of the last showing.
  if (target.pitch != target_pitch_) Invalidate();
  target_pitch_ = target.pitch;
  const ViewRect changed = Plan(display, target.width, target.height, target.bytes_per_pixel, map);
  for (const ViewRect& part : changed_rects_) {
    Draw(part,
         target.pixels + static_cast<std::ptrdiff_t>(part.y) * target.pitch +
             static_cast<std::ptrdiff_t>(part.x) * target.bytes_per_pixel,
         target.pitch);
  }
  return changed;
}

ViewRect WindowView::Plan(const Display& display, int width, int height, int bytes_per_pixel,
                          const MapColour& map) {
  changed_rects_.clear();
  // Every path below leaves the copy equal to the screen as it is now.
  const std::uint64_t since = planned_version_;
  planned_version_ = display.version();
  const bool same_shape = valid_ && display.mode() == mode_ && display.width() == src_w_ &&
                          display.height() == src_h_ && width == target_w_ && height == target_h_ &&
                          bytes_per_pixel == target_bpp_;
  // The entries whose window colour changed since the last showing.
  std::array<bool, 256> recoloured{};
  bool any_recoloured = false;
  // The DAC is compared only when it may have changed since the last plan,
  // which left the copy equal to it.
  if (!same_shape || (display.dac_version() > since && display.dac() != shown_dac_)) {
    shown_dac_ = display.dac();
    for (std::size_t i = 0; i < lut_.size(); ++i) {
      const std::uint32_t value =
          map(ExpandLevel(shown_dac_[3 * i]), ExpandLevel(shown_dac_[3 * i + 1]),
              ExpandLevel(shown_dac_[3 * i + 2]));
      recoloured[i] = value != lut_[i];
      any_recoloured = any_recoloured || recoloured[i];
      lut_[i] = value;
    }
  }
  if (!same_shape) {
    Rebuild(display, width, height, bytes_per_pixel);
    black_ = map(0, 0, 0);
    changed_rects_.push_back(ViewRect{0, 0, width, height});
    return changed_rects_.back();
  }
  if (src_w_ == 0 || rect_.w == 0) return {};

  const std::span<const std::uint8_t> pixels = display.pixels();
  const std::size_t stride = static_cast<std::size_t>(src_w_);
  // Runs of changed rows become bands: a row joins the band above it when
  // its changes lie within kJoinGap columns of the band's, so that changes
  // far apart on the screen (a swatch mark and the colour readouts) are
  // converted and sent on their own rather than with everything between.
  constexpr int kJoinGap = 16;
  int all_x0 = src_w_, all_x1 = -1, all_y0 = src_h_, all_y1 = -1;
  int x0 = 0, x1 = -1, y0 = 0;  // the open band, x1 < 0 when none
  // With one band left, it stays open and takes all the changes below.
  auto can_close = [&] { return changed_rects_.size() + 1 < kMaxRects; };
  auto close_band = [&](int last_row) {
    if (x1 < 0) return;
    AddBand(x0, y0, x1, last_row);
    x1 = -1;
  };
  auto changed_at = [&](const std::uint8_t* now, const std::uint8_t* old, int x) {
    return now[x] != old[x] || recoloured[now[x]];
  };
  // Rows that no drawing reached since the last plan are compared not at
  // all, the others only within the columns the drawings reached: the copy
  // equals the screen as last planned everywhere else. The columns of every
  // row are found first, and the copy's rows asked for, so that the rows'
  // memory arrives side by side rather than one wait a row in the loop.
  std::array<ColumnSpan, Display::kMaxHeight> reached;
  if (!any_recoloured) {
    std::array<int, Display::kMaxHeight> drawn_rows;
    std::size_t drawn = 0;
    for (int y = 0; y < src_h_; ++y) {
      ColumnSpan& span = reached[static_cast<std::size_t>(y)];
      if (display.row_version(y) <= since) {
        span = ColumnSpan{};
        continue;
      }
      span = display.changed_columns(y, since);
      span.first = std::max(span.first, 0);
      span.last = std::min(span.last, src_w_ - 1);
      drawn_rows[drawn++] = y;
    }
    for (std::size_t i = 0; i < drawn; ++i) {
      const int y = drawn_rows[i];
      const ColumnSpan& span = reached[static_cast<std::size_t>(y)];
      const std::uint8_t* old = shown_.data() + static_cast<std::size_t>(y) * stride;
      __builtin_prefetch(old + span.first);
      __builtin_prefetch(old + span.last);
    }
  }
  for (int y = 0; y < src_h_; ++y) {
    const std::uint8_t* now = pixels.data() + static_cast<std::size_t>(y) * stride;
    std::uint8_t* old = shown_.data() + static_cast<std::size_t>(y) * stride;
    int first = 0;
    int last = src_w_ - 1;
    if (!any_recoloured) {
      const ColumnSpan& span = reached[static_cast<std::size_t>(y)];
      if (span.empty()) {
        first = src_w_;
      } else {
        first = span.first;
        last = span.last;
        while (first <= last && now[first] == old[first]) ++first;
        if (first > last) {
          first = src_w_;
        } else {
          while (now[last] == old[last]) --last;
        }
      }
    } else {
      while (first < src_w_ && !changed_at(now, old, first)) ++first;
      while (last > first && !changed_at(now, old, last)) --last;
    }
    if (first >= src_w_) {
      if (can_close()) close_band(y - 1);
      continue;
    }
    std::memcpy(old + first, now + first, static_cast<std::size_t>(last - first + 1));
    all_x0 = std::min(all_x0, first);
    all_x1 = std::max(all_x1, last);
    all_y0 = std::min(all_y0, y);
    all_y1 = y;
    const bool joins = x1 >= 0 && first <= x1 + kJoinGap && last >= x0 - kJoinGap;
    if (x1 >= 0 && !joins && can_close()) close_band(y - 1);
    if (x1 < 0) {
      x0 = first;
      x1 = last;
      y0 = y;
    } else {
      x0 = std::min(x0, first);
      x1 = std::max(x1, last);
    }
  }
  close_band(all_y1);
  if (all_y1 < 0) return {};
  const ViewRect changed{rect_.x + col_start_[static_cast<std::size_t>(all_x0)],
                         rect_.y + row_start_[static_cast<std::size_t>(all_y0)],
                         col_start_[static_cast<std::size_t>(all_x1) + 1] -
                             col_start_[static_cast<std::size_t>(all_x0)],
                         row_start_[static_cast<std::size_t>(all_y1) + 1] -
                             row_start_[static_cast<std::size_t>(all_y0)]};
  return changed.w > 0 && changed.h > 0 ? changed : ViewRect{};
}

void WindowView::AddBand(int x0, int y0, int x1, int y1) {
  const ViewRect band{
      rect_.x + col_start_[static_cast<std::size_t>(x0)],
      rect_.y + row_start_[static_cast<std::size_t>(y0)],
      col_start_[static_cast<std::size_t>(x1) + 1] - col_start_[static_cast<std::size_t>(x0)],
      row_start_[static_cast<std::size_t>(y1) + 1] - row_start_[static_cast<std::size_t>(y0)]};
  if (band.w > 0 && band.h > 0) changed_rects_.push_back(band);
}

void WindowView::Rebuild(const Display& display, int width, int height, int bytes_per_pixel) {
  valid_ = true;
  mode_ = display.mode();
  src_w_ = display.width();
  src_h_ = display.height();
  target_w_ = width;
  target_h_ = height;
  target_bpp_ = bytes_per_pixel;
  rect_ = FitView(width, height);
  col_start_.assign(static_cast<std::size_t>(src_w_) + 1, 0);
  row_start_.assign(static_cast<std::size_t>(src_h_) + 1, 0);
  // Screen column s covers the view columns d with floor(d * src / view) == s.
  for (int s = 0; s <= src_w_ && src_w_ > 0; ++s) {
    col_start_[static_cast<std::size_t>(s)] = (s * rect_.w + src_w_ - 1) / src_w_;
  }
  for (int s = 0; s <= src_h_ && src_h_ > 0; ++s) {
    row_start_[static_cast<std::size_t>(s)] = (s * rect_.h + src_h_ - 1) / src_h_;
  }
  const std::span<const std::uint8_t> pixels = display.pixels();
  shown_.assign(pixels.begin(), pixels.end());
}

void WindowView::Draw(const ViewRect& part, std::uint8_t* out, int pitch) const {
  if (part.w <= 0 || part.h <= 0) return;
  const Picture picture{rect_, col_start_, shown_.data(), src_w_, src_h_, lut_, black_};
  switch (target_bpp_) {
    case 1:
      DrawRect<1>(picture, part, out, pitch);
      break;
    case 2:
      DrawRect<2>(picture, part, out, pitch);
      break;
    case 3:
      DrawRect<3>(picture, part, out, pitch);
      break;
    default:
      DrawRect<4>(picture, part, out, pitch);
      break;
  }
}

int WindowView::PartColours(const ViewRect& part, std::array<std::uint32_t, 2>* values) const {
  int count = 0;
  auto note = [&](std::uint32_t value) {
    for (int i = 0; i < count; ++i) {
      if ((*values)[static_cast<std::size_t>(i)] == value) return true;
    }
    if (count == 2) return false;
    (*values)[static_cast<std::size_t>(count++)] = value;
    return true;
  };
  if (part.w <= 0 || part.h <= 0) return 0;
  // The part's pixels inside the view, x0 .. x1 - 1 by y0 .. y1 - 1; any
  // others show the letterbox.
  const int x0 = std::max(part.x, rect_.x), x1 = std::min(part.x + part.w, rect_.x + rect_.w);
  const int y0 = std::max(part.y, rect_.y), y1 = std::min(part.y + part.h, rect_.y + rect_.h);
  const bool all_inside =
      x0 == part.x && y0 == part.y && x1 == part.x + part.w && y1 == part.y + part.h;
  if (!all_inside && !note(black_)) return 0;
  if (x0 >= x1 || y0 >= y1 || src_w_ == 0) return count;
  // Every screen pixel under those: a window smaller than the screen skips
  // some of them, which at worst reports one colour too many.
  int sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;
  ViewToScreen(rect_, src_w_, src_h_, x0, y0, &sx0, &sy0);
  ViewToScreen(rect_, src_w_, src_h_, x1 - 1, y1 - 1, &sx1, &sy1);
  const std::size_t stride = static_cast<std::size_t>(src_w_);
  std::uint8_t last =
      shown_[static_cast<std::size_t>(sy0) * stride + static_cast<std::size_t>(sx0)];
  if (!note(lut_[last])) return 0;
  for (int sy = sy0; sy <= sy1; ++sy) {
    const std::uint8_t* row = shown_.data() + static_cast<std::size_t>(sy) * stride;
    for (int sx = sx0; sx <= sx1; ++sx) {
      if (row[sx] == last) continue;
      last = row[sx];
      if (!note(lut_[last])) return 0;
    }
  }
  return count;
}

void WindowView::DrawBits(const ViewRect& part, std::uint32_t one, bool lsb_first,
                          std::uint8_t* out, int pitch) const {
  if (part.w <= 0 || part.h <= 0) return;
  const Picture picture{rect_, col_start_, shown_.data(), src_w_, src_h_, lut_, black_};
  DrawRows(picture, part, out, pitch, static_cast<std::size_t>(part.w + 7) / 8,
           [&](int wy, std::uint8_t* row) {
             DrawBitRow(picture, wy, part.x, part.x + part.w, one, lsb_first, row);
           });
}

}  // namespace brixo::platform
