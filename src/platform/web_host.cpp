// The browser backend. Input is the page's (web/page.js keeps the pointer as
// it is and the samples that came while the editor polled); waiting is an
// Asyncify sleep, so the editor's blocking loops keep their shape while the
// page stays responsive.
#include "platform/web_host.h"

#include <emscripten.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/png_writer.h"
#include "platform/screen_changes.h"

// The page's side, one call each (see web/page.js).
// clang-format off
EM_JS(int, brixo_page_take_sample, (int* out), {
  const s = Module.brixoPage.takeSample();
  if (!s) return 0;
  HEAP32[out >> 2] = s.x;
  HEAP32[(out >> 2) + 1] = s.y;
  HEAP32[(out >> 2) + 2] = s.buttons;
  return 1;
});
EM_JS(int, brixo_page_take_key, (), { return Module.brixoPage.takeKey(); });
EM_JS(void, brixo_page_drop_stale, (), { Module.brixoPage.dropStale(); });
EM_JS(void, brixo_page_present,
      (const std::uint8_t* rgba, int x, int y, int width, int height, int screen_width,
       int screen_height), {
  Module.brixoPage.present(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4),
                           x, y, width, height, screen_width, screen_height);
});
EM_JS(void, brixo_page_pointer_visible, (int visible), {
  Module.brixoPage.setPointerVisible(visible !== 0);
});
EM_JS(void, brixo_page_set_busy, (int busy), { Module.brixoPage.setBusy(busy !== 0); });
EM_ASYNC_JS(void, brixo_page_wait_input, (double timeout_ms), {
  await Module.brixoPage.waitForInput(timeout_ms);
});
EM_JS(int, brixo_page_folder_changed, (), { return Module.brixoPage.folderChanged() ? 1 : 0; });
EM_ASYNC_JS(void, brixo_page_flush, (), { await Module.brixoPage.flushFolder(); });
EM_JS(double, brixo_page_free_bytes, (), { return Module.brixoPage.freeBytes(); });
EM_JS(void, brixo_page_ended, (int status), { Module.brixoPage.ended(status); });
// clang-format on

namespace brixo::platform {
namespace {

// Polls in a row that found nothing before a poll waits for the next event.
constexpr int kIdlePolls = 2;
// While a button is held a waiting poll wakes every refresh, so that a held
// command (Animate) repeats as the editor's loop expects.
constexpr double kHeldWaitMs = 1000.0 / 60.0;
// No limit on an idle wait: the next event ends it.
constexpr double kNoLimit = -1.0;
// Key codes from the page: 0..255 a character, kExtendedKey + scan code an
// extended key, kNoKey nothing.
constexpr int kNoKey = -1;
constexpr int kExtendedKey = 256;

class WebHost : public Host {
 public:
  MouseState PollMouse(const Display& display, const MouseState& current) override {
    FlushFolder();
    int sample[3] = {};
    if (brixo_page_take_sample(sample) != 0) return Took({sample[0], sample[1], sample[2]});
    buttons_ = current.buttons;
    Idle(display, false);
    if (brixo_page_take_sample(sample) != 0) return Took({sample[0], sample[1], sample[2]});
    return current;
  }

  std::string PollKey(const Display& display) override {
    FlushFolder();
    int key = brixo_page_take_key();
    if (key == kNoKey) {
      Idle(display, true);
      key = brixo_page_take_key();
    }
    if (key == kNoKey) return {};
    empty_polls_ = 0;
    if (key >= kExtendedKey) return std::string{'\0', static_cast<char>(key - kExtendedKey)};
    return std::string(1, static_cast<char>(key));
  }

  void WaitRefreshes(const Display& display, int n, int hertz) override {
    if (n <= 0 || hertz <= 0) return;
    FlushFolder();
    Present(display);
    const double period = 1000.0 / hertz;
    // A running deadline keeps a long playback's total exact: drawing a
    // frame counts towards its wait. It starts afresh after a pause longer
    // than a refresh.
    const double now = emscripten_get_now();
    if (hertz != pace_hz_ || now > deadline_ + period) {
      deadline_ = now;
      pace_hz_ = hertz;
    }
    deadline_ += n * period;
    brixo_page_set_busy(1);
    for (double left = deadline_ - emscripten_get_now(); left > 0;
         left = deadline_ - emscripten_get_now()) {
      emscripten_sleep(static_cast<unsigned>(std::ceil(left)));
    }
    // What the pointer did meanwhile is not carried out later: the next poll
    // sees only where it is now.
    brixo_page_drop_stale();
    empty_polls_ = 0;
  }

  void SetPointerVisible(bool visible) override { brixo_page_pointer_visible(visible ? 1 : 0); }

  void AllowEndOfInput() override { main_loop_ = true; }

 private:
  // Writes the folder's changes to the browser's storage before the editor
  // goes on, so that a closed tab loses nothing written.
  static void FlushFolder() {
    if (brixo_page_folder_changed() != 0) brixo_page_flush();
  }

  MouseState Took(MouseState state) {
    empty_polls_ = 0;
    return state;
  }

  // A poll found nothing: after a few in a row, shows the screen and waits
  // for the next event. Key polls before the main loop never wait: start-up
  // reads the keyboard a fixed number of times to discard typed-ahead keys.
  void Idle(const Display& display, bool key_poll) {
    if ((key_poll && !main_loop_) || ++empty_polls_ < kIdlePolls) return;
    empty_polls_ = 0;
    Present(display);
    brixo_page_wait_input(buttons_ != 0 ? kHeldWaitMs : kNoLimit);
  }

  // Shows what changed since the last present: each changed band expanded
  // through the DAC (the whole screen after a mode change).
  void Present(const Display& display) {
    if (display.version() == shown_version_) return;
    shown_version_ = display.version();
    const int width = display.width();
    const int height = display.height();
    const bool whole = changes_.Plan(display);
    if (width <= 0) {
      if (whole) brixo_page_present(nullptr, 0, 0, 0, 0, 0, 0);
      return;
    }
    if (whole || changes_.dac_changed()) {
      const PaletteArray& dac = changes_.dac();
      for (std::size_t i = 0; i < colours_.size(); ++i) {
        const std::uint32_t r = ExpandLevel(dac[3 * i]);
        const std::uint32_t g = ExpandLevel(dac[3 * i + 1]);
        const std::uint32_t b = ExpandLevel(dac[3 * i + 2]);
        // RGBA bytes in memory order on this little-endian machine.
        colours_[i] = r | g << 8 | b << 16 | 0xff000000u;
      }
    }
    if (whole) {
      PresentBand(ScreenBand{0, 0, width - 1, height - 1}, width, height);
      return;
    }
    for (const ScreenBand& band : changes_.bands()) PresentBand(band, width, height);
  }

  // Converts one band of the screen as planned and hands it to the page.
  void PresentBand(const ScreenBand& band, int width, int height) {
    const int box_width = band.x1 - band.x0 + 1;
    const int box_height = band.y1 - band.y0 + 1;
    rgba_.resize(static_cast<std::size_t>(box_width) * box_height);
    std::uint32_t* out = rgba_.data();
    const std::uint8_t* shown = changes_.shown().data();
    for (int y = band.y0; y <= band.y1; ++y) {
      const std::uint8_t* row = shown + static_cast<std::size_t>(y) * width;
      for (int x = band.x0; x <= band.x1; ++x) *out++ = colours_[row[x]];
    }
    brixo_page_present(reinterpret_cast<const std::uint8_t*>(rgba_.data()), band.x0, band.y0,
                       box_width, box_height, width, height);
  }

  ScreenChanges changes_;                     // the screen as last presented
  std::array<std::uint32_t, 256> colours_{};  // RGBA of each palette index
  std::vector<std::uint32_t> rgba_;           // the band being presented
  std::uint64_t shown_version_ = ~std::uint64_t{0};
  int empty_polls_ = 0;
  int buttons_ = 0;
  bool main_loop_ = false;
  double deadline_ = 0;
  int pace_hz_ = 0;
};

}  // namespace

std::unique_ptr<Host> CreateWebHost() { return std::make_unique<WebHost>(); }

std::optional<std::uint64_t> WebFreeBytes() {
  const double bytes = brixo_page_free_bytes();
  if (!(bytes >= 0)) return std::nullopt;
  return static_cast<std::uint64_t>(bytes);
}

void WebProgramEnded(int status) { brixo_page_ended(status); }

}  // namespace brixo::platform
