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
  const bool whole = changes_.Plan(display);
  const bool same_window =
      valid_ && width == target_w_ && height == target_h_ && bytes_per_pixel == target_bpp_;
  if (whole || !same_window || changes_.dac_changed()) {
    const PaletteArray& dac = changes_.dac();
    for (std::size_t i = 0; i < lut_.size(); ++i) {
      lut_[i] =
          map(ExpandLevel(dac[3 * i]), ExpandLevel(dac[3 * i + 1]), ExpandLevel(dac[3 * i + 2]));
    }
  }
  if (whole || !same_window) {
    Rebuild(width, height, bytes_per_pixel);
    black_ = map(0, 0, 0);
    changed_rects_.push_back(ViewRect{0, 0, width, height});
    return changed_rects_.back();
  }
  if (src_w_ == 0 || rect_.w == 0 || changes_.bands().empty()) return {};
  ScreenBand all{src_w_, src_h_, -1, -1};
  for (const ScreenBand& band : changes_.bands()) {
    const ViewRect rect = WindowRect(band);
    if (rect.w > 0 && rect.h > 0) changed_rects_.push_back(rect);
    all = ScreenBand{std::min(all.x0, band.x0), std::min(all.y0, band.y0),
                     std::max(all.x1, band.x1), std::max(all.y1, band.y1)};
  }
  const ViewRect changed = WindowRect(all);
  return changed.w > 0 && changed.h > 0 ? changed : ViewRect{};
}

ViewRect WindowView::WindowRect(const ScreenBand& band) const {
  const auto at = [](int i) { return static_cast<std::size_t>(i); };
  return ViewRect{rect_.x + col_start_[at(band.x0)], rect_.y + row_start_[at(band.y0)],
                  col_start_[at(band.x1) + 1] - col_start_[at(band.x0)],
                  row_start_[at(band.y1) + 1] - row_start_[at(band.y0)]};
}

void WindowView::Rebuild(int width, int height, int bytes_per_pixel) {
  valid_ = true;
  src_w_ = changes_.width();
  src_h_ = changes_.height();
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
}

void WindowView::Draw(const ViewRect& part, std::uint8_t* out, int pitch) const {
  if (part.w <= 0 || part.h <= 0) return;
  const Picture picture{rect_, col_start_, changes_.shown().data(), src_w_, src_h_, lut_, black_};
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
  const std::uint8_t* shown = changes_.shown().data();
  std::uint8_t last = shown[static_cast<std::size_t>(sy0) * stride + static_cast<std::size_t>(sx0)];
  if (!note(lut_[last])) return 0;
  for (int sy = sy0; sy <= sy1; ++sy) {
    const std::uint8_t* row = shown + static_cast<std::size_t>(sy) * stride;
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
  const Picture picture{rect_, col_start_, changes_.shown().data(), src_w_, src_h_, lut_, black_};
  DrawRows(picture, part, out, pitch, static_cast<std::size_t>(part.w + 7) / 8,
           [&](int wy, std::uint8_t* row) {
             DrawBitRow(picture, wy, part.x, part.x + part.w, one, lsb_first, row);
           });
}

}  // namespace brixo::platform
