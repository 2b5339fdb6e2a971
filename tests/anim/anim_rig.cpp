/*
 * Builds a running editor on a headless host and gives tests two sides to compare: pixels read
 * back from its screen, and the pixels a known frame or slot number should produce. The
 * constructor hooks the host's waits, so each positive wait during playback adds a snapshot to the
 * record. Frames get into slots through the editor's own painting and saving, which needs the
 * screen and tables set up first.
 */
#include "anim/anim_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "edit/grid.h"
#include "platform/display.h"
#include "screen/geometry.h"
#include "screen/panel.h"
#include "store/frame_store.h"
#include "support/rig.h"

namespace brixo::test {

namespace {
constexpr int kSquare = 100;
constexpr int kReadoutWidth = 4 * platform::Display::kCellWidth;
constexpr int kReadoutHeight = platform::Display::kCellHeight;
}  // namespace

// The observer runs before the base wait, so it sees the screen as the wait begins; if it throws,
// the base wait is skipped.
void RecordingHost::WaitRefreshes(const platform::Display& display, int n, int hertz) {
  if (on_wait) on_wait(display, n, hertz);
  platform::HeadlessHost::WaitRefreshes(display, n, hertz);
}

AnimRig::AnimRig(std::string_view script, platform::MachineProfile profile) {
  host = std::make_unique<RecordingHost>(Script(script));
  kit = std::make_unique<platform::Kit>(*host, std::move(profile));
  ed = std::make_unique<Editor>(*kit);
  // Captures this, so the rig must stay at one address while the host can call back.
  host->on_wait = [this](const platform::Display& display, int n, int hertz) {
    if (n <= 0) {
      ++zero_waits;
      return;
    }
    ShownFrame f;
    f.slot = ed->store.CurrentFrame;
    f.refreshes = n;
    f.hertz = hertz;
    f.screen_width = display.width();
    // Reads the origin at each wait, so the snapshot follows a playback that moves PreviewOrigin.
    f.square = Square(ed->layout.PreviewOrigin);
    f.readout = Readout();
    shown.push_back(std::move(f));
  };
  AllocateFrameStore(*ed);
  InitFrameStore(*ed);
  kit->SetMode640();
  kit->PaletteGet(ed->colour.PaletteBytes, 0, 255);
  BuildScreenTables(*ed);
  DrawPanel(*ed);
  DrawColourPanel(*ed);
}

void AnimRig::Store(const std::vector<SlotPicture>& pictures, int current_after) {
  for (const SlotPicture& p : pictures) {
    ed->store.CurrentFrame = static_cast<std::int16_t>(p.slot);
    // Only the listed cells are set, so SaveFrame must leave WorkGrid blank or one picture would
    // carry into the next slot.
    for (int cell : p.cells) {
      ed->grid.WorkGrid[static_cast<std::size_t>(cell)] = static_cast<std::int16_t>(p.colour);
    }
    PaintUsedCells(*ed);
    DrawPreviewFromGrid(*ed);
    SaveFrame(*ed);
  }
  ed->store.CurrentFrame = static_cast<std::int16_t>(current_after);
}

std::vector<std::uint8_t> AnimRig::Square(Point origin) const {
  std::vector<std::uint8_t> out;
  out.reserve(kSquare * kSquare);
  for (int y = 0; y < kSquare; ++y) {
    for (int x = 0; x < kSquare; ++x) {
      out.push_back(static_cast<std::uint8_t>(kit->GetPoint(origin.x + x, origin.y + y)));
    }
  }
  return out;
}

std::vector<std::uint8_t> AnimRig::Expected(const SlotPicture* picture) {
  std::vector<std::uint8_t> out(kSquare * kSquare, 0);
  if (picture == nullptr) return out;
  for (int cell : picture->cells) {
    // Cells count 99 to a row but the square has 100, so cell 9800 is row 98, column 98, and lands
    // at index 9898.
    const int row = cell / 99, column = cell % 99;
    out[static_cast<std::size_t>(row * kSquare + column)] =
        static_cast<std::uint8_t>(picture->colour);
  }
  return out;
}

std::vector<std::uint8_t> AnimRig::Readout() const {
  const Rect& b = ButtonRect(*ed, PanelButton::Frame);
  std::vector<std::uint8_t> out;
  for (int y = 0; y < kReadoutHeight; ++y) {
    for (int x = 0; x < kReadoutWidth; ++x) {
      out.push_back(static_cast<std::uint8_t>(kit->GetPoint(b.x2 + x, b.y1 + y)));
    }
  }
  return out;
}

std::vector<std::uint8_t> AnimRig::ExpectedReadout(int slot,
                                                   std::vector<std::uint8_t> before) const {
  const Rect& b = ButtonRect(*ed, PanelButton::Frame);
  platform::Display ref;
  ref.SetMode640();
  for (int y = 0; y < kReadoutHeight; ++y) {
    for (int x = 0; x < kReadoutWidth; ++x) {
      ref.DrawPoint(platform::kSet, before[static_cast<std::size_t>(y * kReadoutWidth + x)],
                    b.x2 + x, b.y1 + y);
    }
  }
  // One digit covers three of the four character cells, so the last 8 columns keep what `before`
  // held; two digits cover all 32.
  ref.DrawText(platform::kSet, kPanelCyan, kPanelGrey, " " + std::to_string(slot) + " ", b.x2,
               b.y1);
  std::vector<std::uint8_t> out;
  for (int y = 0; y < kReadoutHeight; ++y) {
    for (int x = 0; x < kReadoutWidth; ++x) {
      out.push_back(static_cast<std::uint8_t>(ref.GetPoint(b.x2 + x, b.y1 + y)));
    }
  }
  return out;
}

std::array<std::uint8_t, 3> PngLevels(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // Copies the top two bits into the low ones to span 0..255: 31 gives 124 | 1 = 125, and 63 gives
  // 255.
  auto level = [](std::uint8_t v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); };
  return {level(r), level(g), level(b)};
}

}  // namespace brixo::test
