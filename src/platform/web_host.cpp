// The browser backend. The page (web/page.js) delivers its pointer and key
// events and this backend hands them to the input rule, which decides what
// each poll sees and when the editor sleeps; waiting is an Asyncify sleep,
// so the editor's blocking loops keep their shape while the page stays
// responsive. Whatever the editor does, each poll gives the browser its
// thread back when it has held it for kYieldInterval.
#include "platform/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/input_rule.h"
#include "platform/keys.h"
#include "platform/png_writer.h"
#include "platform/screen_changes.h"

// The page's side, one call each (see web/page.js).
// clang-format off
EM_JS(int, brixo_page_take_event, (int* out), {
  const e = Module.brixoPage.takeEvent();
  if (!e) return 0;
  if (e.key !== undefined) {
    HEAP32[out >> 2] = e.key;
    return 2;
  }
  HEAP32[out >> 2] = e.x;
  HEAP32[(out >> 2) + 1] = e.y;
  HEAP32[(out >> 2) + 2] = e.buttons;
  return 1;
});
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
EM_ASYNC_JS(void, brixo_page_yield, (), { await Module.brixoPage.yieldToPage(); });
EM_JS(int, brixo_page_folder_changed, (), { return Module.brixoPage.folderChanged() ? 1 : 0; });
EM_ASYNC_JS(void, brixo_page_flush, (), { await Module.brixoPage.flushFolder(); });
EM_JS(double, brixo_page_free_bytes, (), { return Module.brixoPage.freeBytes(); });
EM_JS(void, brixo_page_ended, (int status), { Module.brixoPage.ended(status); });
// clang-format on

namespace brixo::platform {
namespace {

// The longest the editor holds the browser's thread between two of its
// polls before a poll gives it back for one turn of the page's event loop.
constexpr InputClock::duration kYieldInterval = std::chrono::milliseconds(16);
// An idle wait with no time limit: the next event ends it.
constexpr double kNoLimit = -1.0;
// What the page's event record holds (brixo_page_take_event).
constexpr int kNoEvent = 0;
constexpr int kPointerEvent = 1;
// Key codes from the page: 0..255 a character, kExtendedKey + scan code an
// extended key.
constexpr int kExtendedKey = 256;

class WebHost : public Host {
 public:
  MouseState PollMouse(const Display& display, const MouseState& current) override {
    BeginPoll();
    Wait wait(*this, display);
    const std::optional<PointerSample> sample = rule_.PollMouse(wait);
    return sample ? MouseState{sample->x, sample->y, sample->buttons} : current;
  }

  std::string PollKey(const Display& display) override {
    BeginPoll();
    Wait wait(*this, display);
    return rule_.PollKey(wait);
  }

  void WaitRefreshes(const Display& display, int n, int hertz) override {
    if (n <= 0 || hertz <= 0) return;
    const InputClock::time_point asked = InputClock::now();
    FlushFolder();
    Drain();
    Present(display);
    brixo_page_set_busy(1);
    Wait wait(*this, display);
    rule_.Pause(wait, asked, n, hertz);
  }

  void SetPointerVisible(bool visible) override { brixo_page_pointer_visible(visible ? 1 : 0); }

  void AllowEndOfInput() override { rule_.MainLoopStarted(); }

 private:
  // The rule's sleeps for a poll or pause over `display`.
  class Wait final : public InputWait {
   public:
    Wait(WebHost& host, const Display& display) : host_(host), display_(display) {}
    InputClock::time_point Now() override { return InputClock::now(); }
    // Shows the screen and waits for the page's next event.
    void WaitForEvent(std::optional<InputClock::time_point> until) override {
      host_.Present(display_);
      double timeout_ms = kNoLimit;
      if (until) {
        const auto left = std::chrono::duration<double, std::milli>(*until - Now()).count();
        timeout_ms = std::max(0.0, left);
      }
      brixo_page_wait_input(timeout_ms);
      host_.Woke();
    }
    void Sleep(InputClock::time_point until) override {
      const auto left = std::chrono::duration<double, std::milli>(until - Now()).count();
      emscripten_sleep(static_cast<unsigned>(std::ceil(std::max(0.0, left))));
      host_.Woke();
    }

   private:
    WebHost& host_;
    const Display& display_;
  };

  // The start of every poll: the folder's changes are stored, the browser
  // gets its thread back when the editor has held it long enough, and what
  // the page delivered goes to the rule.
  void BeginPoll() {
    FlushFolder();
    if (InputClock::now() - last_yield_ >= kYieldInterval) {
      brixo_page_yield();
      last_yield_ = InputClock::now();
    }
    Drain();
  }

  // After any sleep: the page has run, and what it delivered goes to the rule.
  void Woke() {
    last_yield_ = InputClock::now();
    Drain();
  }

  // Hands every event the page has delivered to the rule.
  void Drain() {
    int record[3] = {};
    for (int kind = brixo_page_take_event(record); kind != kNoEvent;
         kind = brixo_page_take_event(record)) {
      if (kind == kPointerEvent) {
        rule_.Pointer(PointerSample{record[0], record[1], record[2]});
      } else if (record[0] >= kExtendedKey) {
        rule_.Key(ExtendedKey(static_cast<unsigned char>(record[0] - kExtendedKey)));
      } else {
        rule_.Key(std::string(1, static_cast<char>(record[0])));
      }
    }
  }

  // Writes the folder's changes to the browser's storage before the editor
  // goes on, so that a closed tab loses nothing written.
  void FlushFolder() {
    if (brixo_page_folder_changed() == 0) return;
    brixo_page_flush();
    last_yield_ = InputClock::now();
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
  InputRule rule_;
  InputClock::time_point last_yield_ = InputClock::now();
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
