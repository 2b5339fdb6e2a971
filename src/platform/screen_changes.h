// Which pixels of the emulated screen changed since it was last shown: the
// one planner under every presenter (the window's and the web page's).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/display.h"

namespace brixo::platform {

// Screen columns x0..x1 by rows y0..y1, inclusive.
struct ScreenBand {
  int x0 = 0;
  int y0 = 0;
  int x1 = -1;
  int y1 = -1;
};

class ScreenChanges {
 public:
  // The most bands one plan lists.
  static constexpr std::size_t kMaxBands = 16;

  // Notes what changed on `display` since the last plan and returns true
  // when all of it is to be shown again: the first plan, a plan after
  // Invalidate, and one after a change of mode. Otherwise bands() lists the
  // changed pixels' bands: runs of changed rows whose changes lie close
  // together, each as the bounding box of its changes, so that changes far
  // apart on the screen (a swatch mark and the colour readouts) are shown
  // on their own rather than with everything between. A pixel changes when
  // its palette index does or when the DAC gave its index another colour.
  // Between DAC changes only the rows drawn since the last plan are compared.
  // Afterwards shown() and dac() are the display's pixels and DAC.
  bool Plan(const Display& display);

  // The bands of the last plan (none when it returned true), at most kMaxBands.
  const std::vector<ScreenBand>& bands() const { return bands_; }
  // Whether the last plan found the DAC changed.
  bool dac_changed() const { return dac_changed_; }
  // The screen and DAC as last planned, width() x height() pixels row by row.
  std::span<const std::uint8_t> shown() const { return shown_; }
  const PaletteArray& dac() const { return dac_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // The next plan shows everything again.
  void Invalidate() { valid_ = false; }

 private:
  bool valid_ = false;
  bool dac_changed_ = false;
  std::uint64_t planned_ = 0;  // the display's version at the last plan
  VideoMode mode_ = VideoMode::Text;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> shown_;
  PaletteArray dac_{};
  std::vector<ScreenBand> bands_;
};

}  // namespace brixo::platform
