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

std::uint8_t* PixelAt(const ViewTarget& target, int x, int y, int bpp) {
  return target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch +
         static_cast<std::ptrdiff_t>(x) * bpp;
}

// Converts screen rows y0..y1, columns x0..x1 of `screen` into the target.
// Each screen row is built once and copied to the further view rows it covers.
template <int kBpp>
void ConvertRect(const ViewTarget& target, const ViewRect& rect, const std::vector<int>& col_start,
                 const std::vector<int>& row_start, const std::uint8_t* screen, int screen_w,
                 const std::array<std::uint32_t, 256>& lut, int x0, int y0, int x1, int y1) {
  const int dx0 = col_start[static_cast<std::size_t>(x0)];
  const int dx1 = col_start[static_cast<std::size_t>(x1) + 1];
  if (dx0 == dx1) return;
  const std::size_t row_bytes = static_cast<std::size_t>(dx1 - dx0) * kBpp;
  for (int sy = y0; sy <= y1; ++sy) {
    const int dy0 = row_start[static_cast<std::size_t>(sy)];
    const int dy1 = row_start[static_cast<std::size_t>(sy) + 1];
    if (dy0 == dy1) continue;
    std::uint8_t* first = PixelAt(target, rect.x + dx0, rect.y + dy0, kBpp);
    std::uint8_t* out = first;
    const std::uint8_t* in = screen + static_cast<std::ptrdiff_t>(sy) * screen_w;
    for (int sx = x0; sx <= x1; ++sx) {
      const std::uint32_t value = lut[in[sx]];
      const std::size_t sxi = static_cast<std::size_t>(sx);
      for (int n = col_start[sxi + 1] - col_start[sxi]; n > 0; --n) {
        std::memcpy(out, &value, kBpp);
        out += kBpp;
      }
    }
    for (int dy = dy0 + 1; dy < dy1; ++dy) {
      std::memcpy(PixelAt(target, rect.x + dx0, rect.y + dy, kBpp), first, row_bytes);
    }
  }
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
  changed_rects_.clear();
  const bool same_shape = valid_ && display.mode() == mode_ && display.width() == src_w_ &&
                          display.height() == src_h_ && target.width == target_w_ &&
                          target.height == target_h_ && target.pitch == target_pitch_ &&
                          target.bytes_per_pixel == target_bpp_;
  const bool dac_changed = display.dac() != shown_dac_;
  if (dac_changed) {
    shown_dac_ = display.dac();
    for (std::size_t i = 0; i < lut_.size(); ++i) {
      lut_[i] = map(ExpandLevel(shown_dac_[3 * i]), ExpandLevel(shown_dac_[3 * i + 1]),
                    ExpandLevel(shown_dac_[3 * i + 2]));
    }
  }
  if (!same_shape) {
    Rebuild(display, target);
    FillBlack(target, map(0, 0, 0));
    if (src_w_ > 0) Convert(target, 0, 0, src_w_ - 1, src_h_ - 1);
    changed_rects_.push_back(ViewRect{0, 0, target.width, target.height});
    return changed_rects_.back();
  }
  if (src_w_ == 0 || rect_.w == 0) return {};

  const std::span<const std::uint8_t> pixels = display.pixels();
  const std::size_t stride = static_cast<std::size_t>(src_w_);
  if (dac_changed) {
    std::copy(pixels.begin(), pixels.end(), shown_.begin());
    ConvertBand(target, 0, 0, src_w_ - 1, src_h_ - 1);
    return rect_;
  }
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
    ConvertBand(target, x0, y0, x1, last_row);
    x1 = -1;
  };
  for (int y = 0; y < src_h_; ++y) {
    const std::uint8_t* now = pixels.data() + static_cast<std::size_t>(y) * stride;
    std::uint8_t* old = shown_.data() + static_cast<std::size_t>(y) * stride;
    if (std::memcmp(now, old, stride) == 0) {
      if (can_close()) close_band(y - 1);
      continue;
    }
    int first = 0;
    while (now[first] == old[first]) ++first;
    int last = src_w_ - 1;
    while (now[last] == old[last]) --last;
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
  const ViewRect changed{
      rect_.x + col_start_[static_cast<std::size_t>(all_x0)],
      rect_.y + row_start_[static_cast<std::size_t>(all_y0)],
      col_start_[static_cast<std::size_t>(all_x1) + 1] -
          col_start_[static_cast<std::size_t>(all_x0)],
      row_start_[static_cast<std::size_t>(all_y1) + 1] -
          row_start_[static_cast<std::size_t>(all_y0)]};
  return changed.w > 0 && changed.h > 0 ? changed : ViewRect{};
}

void WindowView::ConvertBand(const ViewTarget& target, int x0, int y0, int x1, int y1) {
  Convert(target, x0, y0, x1, y1);
  const ViewRect band{
      rect_.x + col_start_[static_cast<std::size_t>(x0)],
      rect_.y + row_start_[static_cast<std::size_t>(y0)],
      col_start_[static_cast<std::size_t>(x1) + 1] - col_start_[static_cast<std::size_t>(x0)],
      row_start_[static_cast<std::size_t>(y1) + 1] - row_start_[static_cast<std::size_t>(y0)]};
  if (band.w > 0 && band.h > 0) changed_rects_.push_back(band);
}

void WindowView::Rebuild(const Display& display, const ViewTarget& target) {
  valid_ = true;
  mode_ = display.mode();
  src_w_ = display.width();
  src_h_ = display.height();
  target_w_ = target.width;
  target_h_ = target.height;
  target_pitch_ = target.pitch;
  target_bpp_ = target.bytes_per_pixel;
  rect_ = FitView(target.width, target.height);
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

void WindowView::Convert(const ViewTarget& target, int x0, int y0, int x1, int y1) const {
  if (rect_.w == 0 || rect_.h == 0) return;
  const std::uint8_t* screen = shown_.data();
  switch (target.bytes_per_pixel) {
    case 1:
      ConvertRect<1>(target, rect_, col_start_, row_start_, screen, src_w_, lut_, x0, y0, x1, y1);
      break;
    case 2:
      ConvertRect<2>(target, rect_, col_start_, row_start_, screen, src_w_, lut_, x0, y0, x1, y1);
      break;
    case 3:
      ConvertRect<3>(target, rect_, col_start_, row_start_, screen, src_w_, lut_, x0, y0, x1, y1);
      break;
    default:
      ConvertRect<4>(target, rect_, col_start_, row_start_, screen, src_w_, lut_, x0, y0, x1, y1);
      break;
  }
}

void WindowView::FillBlack(const ViewTarget& target, std::uint32_t black) const {
  const int bpp = target.bytes_per_pixel;
  for (int y = 0; y < target.height; ++y) {
    std::uint8_t* out = PixelAt(target, 0, y, bpp);
    for (int x = 0; x < target.width; ++x, out += bpp) std::memcpy(out, &black, bpp);
  }
}

}  // namespace brixo::platform
