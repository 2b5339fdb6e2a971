#include "platform/screen_changes.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace brixo::platform {

namespace {

using Word = std::uint64_t;

Word Load(const std::uint8_t* p) {
  Word w = 0;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// The first column from `first` on where the rows differ (n when none), a
// word at a time.
int FirstDifference(const std::uint8_t* now, const std::uint8_t* old, int first, int n) {
  while (first + static_cast<int>(sizeof(Word)) <= n && Load(now + first) == Load(old + first)) {
    first += static_cast<int>(sizeof(Word));
  }
  while (first < n && now[first] == old[first]) ++first;
  return first;
}

// The last column at or before `last` where the rows differ, given that
// one does at or after `stop`.
int LastDifference(const std::uint8_t* now, const std::uint8_t* old, int last, int stop) {
  constexpr int kWord = static_cast<int>(sizeof(Word));
  while (last - kWord + 1 >= stop && Load(now + last - kWord + 1) == Load(old + last - kWord + 1)) {
    last -= kWord;
  }
  while (now[last] == old[last]) --last;
  return last;
}

}  // namespace

bool ScreenChanges::Plan(const Display& display) {
  bands_.clear();
  const std::uint64_t since = std::exchange(planned_, display.version());
  const std::span<const std::uint8_t> pixels = display.pixels();
  const bool same_shape =
      valid_ && display.mode() == mode_ && display.width() == width_ && display.height() == height_;
  // The entries whose colour changed.
  std::array<bool, 256> recoloured{};
  dac_changed_ = !same_shape || display.dac() != dac_;
  if (dac_changed_) {
    for (std::size_t i = 0; i < recoloured.size(); ++i) {
      recoloured[i] = !std::equal(dac_.begin() + 3 * i, dac_.begin() + 3 * i + 3,
                                  display.dac().begin() + 3 * i);
    }
    dac_ = display.dac();
  }
  if (!same_shape) {
    valid_ = true;
    mode_ = display.mode();
    width_ = display.width();
    height_ = display.height();
    shown_.assign(pixels.begin(), pixels.end());
    return true;
  }
  // A row joins the band above it when its changes lie within kJoinGap
  // columns of the band's.
  constexpr int kJoinGap = 16;
  const std::size_t stride = static_cast<std::size_t>(width_);
  int x0 = 0, x1 = -1, y0 = 0;  // the open band, x1 < 0 when none
  // With one band left, it stays open and takes all the changes below.
  auto can_close = [&] { return bands_.size() + 1 < kMaxBands; };
  auto close_band = [&](int last_row) {
    if (x1 < 0) return;
    bands_.push_back(ScreenBand{x0, y0, x1, last_row});
    x1 = -1;
  };
  int last_changed = -1;
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* now = pixels.data() + static_cast<std::size_t>(y) * stride;
    std::uint8_t* old = shown_.data() + static_cast<std::size_t>(y) * stride;
    int first = 0;
    int last = width_ - 1;
    if (dac_changed_) {
      auto changed_at = [&](int x) { return now[x] != old[x] || recoloured[now[x]]; };
      while (first < width_ && !changed_at(first)) ++first;
      while (last > first && !changed_at(last)) --last;
    } else if (display.row_version(y) <= since) {
      first = width_;
    } else {
      first = FirstDifference(now, old, 0, width_);
      if (first < width_) last = LastDifference(now, old, width_ - 1, first);
    }
    if (first >= width_) {
      if (can_close()) close_band(y - 1);
      continue;
    }
    std::memcpy(old + first, now + first, static_cast<std::size_t>(last - first + 1));
    last_changed = y;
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
  close_band(last_changed);
  return false;
}

}  // namespace brixo::platform
