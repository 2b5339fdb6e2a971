// An editor for the animation and preview tests: scripted input, a record of
// every display wait, and helpers that store known frames in slots.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless_host.h"
#include "platform/kit.h"
#include "state/editor.h"

namespace brixo::test {

// The headless backend with an observer on every WaitRefreshes call, which is
// the only moment a playback lets anyone see the screen.
class RecordingHost : public platform::HeadlessHost {
 public:
  using platform::HeadlessHost::HeadlessHost;
  void WaitRefreshes(const platform::Display& display, int n, int hertz) override;

  std::function<void(const platform::Display&, int n, int hertz)> on_wait;
};

// What was on screen at one wait with n > 0.
struct ShownFrame {
  int slot = 0;       // CurrentFrame at the time
  int refreshes = 0;  // n
  int hertz = 0;
  int screen_width = 0;
  std::vector<std::uint8_t> square;   // 100 x 100 at PreviewOrigin, row by row
  std::vector<std::uint8_t> readout;  // 4 cells at button 12's (x2, y1), 32 x 14
};

// A frame to store: `colour` in the given cells.
struct SlotPicture {
  int slot = 0;
  int colour = 0;
  std::vector<int> cells;
};

class AnimRig {
 public:
  // Started the way start-up leaves the editor: frame store allocated and
  // emptied in text mode, then 640 x 480, palette captured, tables built,
  // panel and colour column drawn.
  explicit AnimRig(std::string_view script = "", platform::MachineProfile profile = {});

  // Stores each picture in its slot through the screen (grid, preview,
  // SaveFrame), leaving the grid blank and CurrentFrame at `current_after`.
  void Store(const std::vector<SlotPicture>& pictures, int current_after = 1);

  // The 100 x 100 square at `origin` on the current screen.
  std::vector<std::uint8_t> Square(Point origin) const;
  // The square a stored picture shows as (column 99 and row 99 blank).
  static std::vector<std::uint8_t> Expected(const SlotPicture* picture);
  // The 32 x 14 readout area at button 12's (x2, y1).
  std::vector<std::uint8_t> Readout() const;
  // The readout area as " n " in the panel colours leaves it, drawn over
  // `before` (the area's earlier content).
  std::vector<std::uint8_t> ExpectedReadout(int slot, std::vector<std::uint8_t> before) const;

  std::vector<ShownFrame> shown;  // one per wait with n > 0
  int zero_waits = 0;             // waits asked with n <= 0

  std::unique_ptr<RecordingHost> host;
  std::unique_ptr<platform::Kit> kit;
  std::unique_ptr<Editor> ed;
};

// A PNG level as the screenshot writes a 6-bit DAC level.
std::array<std::uint8_t, 3> PngLevels(std::uint8_t r, std::uint8_t g, std::uint8_t b);

}  // namespace brixo::test
