// The window backend: SDL's events translated into the editor's, the screen
// presented, the window dressed. It draws through SDL's window surface
// (SDL's software framebuffer, never an OpenGL context: that costs tens of
// MiB and a thread per core on a machine without a GPU), or on X11 straight
// into the window (x11_window.h). Either way the 8-bit screen is converted
// through the DAC only when presenting and only where it changed. On X11 an
// idle editor sleeps on the server connection and the stop signals'
// wake-up (stop_signals.h); on SDL's public path it sleeps in SDL's wait,
// which a stop request ends with an event (StopWaker). Either way it uses no
// CPU at all while idle and still ends at once on SIGTERM, SIGINT or SIGHUP.
#include "platform/sdl_host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/input_rule.h"
#include "platform/sdl_input.h"
#include "platform/sdl_library.h"
#include "platform/sdl_video.h"
#include "platform/shared_library.h"
#include "platform/stop_signals.h"
#include "platform/window_icon.h"
#include "platform/window_presenter.h"
#include "platform/window_view.h"
#include "platform/x11_window.h"

namespace brixo::platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kTitle[] = "VELDRAKE Brixo 95";
// The editor's screen at one whole scale, in window pixels.
constexpr int kViewWidth = 640;
constexpr int kViewHeight = 480;
// Width and height of the window icon in pixels.
constexpr int kIconSize = 64;
// Longest single wait on SDL's queue when no waker pushes an event there on
// a stop request (StopWaker): bounds the delay before the request is noticed.
constexpr int kIdleWaitMs = 250;
// Shortest time between two presents under a stream of changes.
constexpr Clock::duration kPresentInterval = std::chrono::microseconds(16'667);
// The pointer's position is kept in units of the view at the time of its
// event, kViewUnits across and down, so that a sample taken before a resize
// still means the spot it pointed at. A whole multiple of every mode's width
// and height (640, 320; 480, 200), so that converting to the screen later
// gives exactly the pixel a direct conversion gives.
constexpr int kViewUnits = 9600;
static_assert(kViewUnits % 640 == 0 && kViewUnits % 320 == 0 && kViewUnits % 480 == 0 &&
              kViewUnits % 200 == 0);

class SdlHost : public Host {
 public:
  SdlHost(const SdlLibrary& sdl, SDL_Window* window, std::unique_ptr<WindowPresenter> presenter);
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  MouseState PollMouse(const Display& display, const MouseState& current) override;
  std::string PollKey(const Display& display) override;
  void WaitRefreshes(const Display& display, int n, int hertz) override;
  void SetPointerVisible(bool visible) override;
  void AllowEndOfInput() override {
    end_allowed_ = true;
    rule_.MainLoopStarted();
  }
  bool CloseRequested() const override { return rule_.CloseRequested(); }
  bool TakeCloseRequest() override { return rule_.TakeCloseRequest(); }

 private:
  // The rule's sleeps for a poll or pause over `display`.
  class Wait final : public InputWait {
   public:
    Wait(SdlHost& host, const Display& display) : host_(host), display_(display) {}
    InputClock::time_point Now() override { return Clock::now(); }
    void WaitForEvent(std::optional<InputClock::time_point> until) override {
      host_.WaitForInput(display_, until);
    }
    void Sleep(InputClock::time_point until) override { host_.SleepUntil(until); }

   private:
    SdlHost& host_;
    const Display& display_;
  };

  // Throws InputClosed once after a stop signal, when ending is allowed.
  void CheckStop();
  // Hands every pending event to the rule; true when there was any.
  bool Drain();
  void Handle(const SDL_Event& event);
  // A button press or release, bit `bit` of the pointer record, at (x, y).
  void HandleButton(int bit, bool down, int x, int y);
  void QueueMouse(int x, int y);
  // The rule's idle sleep: presents what is pending (or wakes in time to
  // show it) and sleeps until an event, a stop signal or `until`.
  void WaitForInput(const Display& display, std::optional<Clock::time_point> until);
  // The rule's pause: sleeps until `until` or an event, whichever is first.
  void SleepUntil(Clock::time_point until);
  // Sleeps until an event arrives, a stop signal comes or timeout_ms pass
  // (-1: no limit), then hands what arrived to the rule; returns at once
  // when events had already arrived.
  void WaitForEvents(int timeout_ms);
  bool Dirty(const Display& display) const;
  // Presents when something changed and the last present is old enough.
  void PresentIfDue(const Display& display);
  void Present(const Display& display);
  MouseState ToScreen(const Display& display, const PointerSample& sample) const;
  // Reads the window's size in coordinates and in pixels: from the server
  // where the presenter can ask it (on X11 coordinates are pixels), else
  // SDL's notion of it.
  void ReadWindowSize();
  // Shows or hides the X cursor as the editor last asked. Changing it costs
  // a request and a reply from the server, so it waits until after the next
  // present or until the backend is about to sleep: a click's first pixels
  // do not wait for the cursor.
  void ApplyPointer();

  SdlLibrary sdl_;
  SDL_Window* window_;
  std::unique_ptr<WindowPresenter> presenter_;
  bool full_redraw_ = true;
  std::uint64_t shown_version_ = 0;
  Clock::time_point last_present_{};
  int surface_w_ = 1, surface_h_ = 1;  // window pixels (HiDPI: more than points)
  int window_w_ = 1, window_h_ = 1;    // window coordinates of mouse events

  // What the editor's polls see and when they sleep; samples are in view
  // units (kViewUnits), converted to the screen when they are handed out.
  InputRule rule_;
  // Set by a mouse poll, which always reads the connection; the key poll
  // that follows it in the same pass of the main loop takes what that read
  // found instead of asking the connection again.
  bool connection_just_read_ = false;
  int buttons_ = 0;
  bool end_allowed_ = false;
  bool closed_ = false;
  bool pointer_visible_ = false;  // as the server shows it
  bool pointer_wanted_ = false;   // as the editor last asked

  // The requests to end the run from outside the window, taken while it is open.
  StopSignals stop_;
  // On SDL's public path a request pushes an event, which ends SDL's wait.
  std::optional<StopWaker> waker_;
};

SdlHost::SdlHost(const SdlLibrary& sdl, SDL_Window* window,
                 std::unique_ptr<WindowPresenter> presenter)
    : sdl_(sdl), window_(window), presenter_(std::move(presenter)) {
  sdl_.ShowCursor(SDL_DISABLE);
  sdl_.StartTextInput();
  ReadWindowSize();
  waker_.emplace(stop_, [push = sdl_.PushEvent] {
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    push(&event);
  });
}

SdlHost::~SdlHost() {
  // Before SDL's queue goes.
  waker_.reset();
  sdl_.StopTextInput();
  presenter_.reset();
  sdl_.DestroyWindow(window_);
  sdl_.Quit();
}

MouseState SdlHost::PollMouse(const Display& display, const MouseState& current) {
  CheckStop();
  // What the last pass drew goes out before the connection is read again.
  PresentIfDue(display);
  Drain();
  connection_just_read_ = true;
  Wait wait(*this, display);
  const std::optional<PointerSample> sample = rule_.PollMouse(wait);
  return sample ? ToScreen(display, *sample) : current;
}

std::string SdlHost::PollKey(const Display& display) {
  CheckStop();
  // Start-up's discarding reads come before anything worth showing.
  if (end_allowed_) PresentIfDue(display);
  if (!std::exchange(connection_just_read_, false)) Drain();
  Wait wait(*this, display);
  return rule_.PollKey(wait);
}

void SdlHost::WaitRefreshes(const Display& display, int n, int hertz) {
  if (n <= 0 || hertz <= 0) return;
  const Clock::time_point asked = Clock::now();
  Drain();
  if (Dirty(display)) Present(display);
  Wait wait(*this, display);
  rule_.Pause(wait, asked, n, hertz);
}

void SdlHost::SleepUntil(Clock::time_point until) {
  const auto left_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
  if (left_ms >= 2) {
    // Events that arrive meanwhile go to the rule; the wait ends a
    // millisecond early (poll() counts in whole ones) and the rule asks
    // again for the rest, which sleeps to the deadline.
    WaitForEvents(static_cast<int>(left_ms - 1));
  } else {
    std::this_thread::sleep_until(until);
  }
}

void SdlHost::SetPointerVisible(bool visible) { pointer_wanted_ = visible; }

void SdlHost::ApplyPointer() {
  if (pointer_wanted_ == pointer_visible_) return;
  pointer_visible_ = pointer_wanted_;
  sdl_.ShowCursor(pointer_visible_ ? SDL_ENABLE : SDL_DISABLE);
}

void SdlHost::CheckStop() {
  if (!StopSignals::Requested() || !end_allowed_ || closed_) return;
  // Thrown once: the shutdown that follows must be able to run to its end.
  closed_ = true;
  throw InputClosed{};
}

bool SdlHost::Drain() {
  if (StopSignals::Requested()) rule_.End();
  bool any = false;
  // One pump reads what the server has sent; SDL_PollEvent would pump (and
  // ask the connection) again for every event it hands out.
  sdl_.PumpEvents();
  constexpr int kBatch = 64;
  SDL_Event events[kBatch];
  while (true) {
    const int got = sdl_.PeepEvents(events, kBatch, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (int i = 0; i < got; ++i) Handle(events[i]);
    any = any || got > 0;
    if (got < kBatch) return any;
  }
}

void SdlHost::HandleButton(int bit, bool down, int x, int y) {
  if (down) {
    buttons_ |= bit;
  } else {
    buttons_ &= ~bit;
  }
  QueueMouse(x, y);
}

void SdlHost::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
      QueueMouse(event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (const int bit = ButtonBit(event.button.button); bit != 0) {
        HandleButton(bit, event.type == SDL_MOUSEBUTTONDOWN, event.button.x, event.button.y);
      }
      break;
    case SDL_KEYDOWN: {
      std::string key = SpecialKey(event.key.keysym.sym);
      if ((event.key.keysym.mod & KMOD_CTRL) != 0) {
        if (std::string control = ControlKey(event.key.keysym); !control.empty()) key = control;
      }
      if (!key.empty()) rule_.Key(std::move(key));
      break;
    }
    case SDL_TEXTINPUT:
      // Characters as the user's layout typed them; only printable ASCII has
      // a key code in the editor's character set, the rest is dropped.
      for (const char* c = event.text.text; *c != '\0'; ++c) {
        if (*c >= 32 && *c <= 126) rule_.Key(std::string(1, *c));
      }
      break;
    case SDL_QUIT:
      // Closing the window ends any entry or dialog and asks the Quit question.
      rule_.Close();
      break;
    case SDL_WINDOWEVENT:
      // An expose may follow a change of size whose notice SDL dropped.
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        ReadWindowSize();
        full_redraw_ = true;
      }
      break;
    default:
      break;
  }
}

void SdlHost::QueueMouse(int x, int y) {
  // Mouse events come in window coordinates; on HiDPI screens the surface
  // has more pixels than the window has coordinates.
  const int px = static_cast<int>(static_cast<std::int64_t>(x) * surface_w_ / window_w_);
  const int py = static_cast<int>(static_cast<std::int64_t>(y) * surface_h_ / window_h_);
  PointerSample sample{0, 0, buttons_};
  ViewToScreen(FitView(surface_w_, surface_h_), kViewUnits, kViewUnits, px, py, &sample.x,
               &sample.y);
  rule_.Pointer(sample);
}

void SdlHost::WaitForInput(const Display& display, std::optional<Clock::time_point> until) {
  int timeout_ms = waker_ && waker_->watching() ? -1 : kIdleWaitMs;
  if (until) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now()).count();
    const int left_ms = static_cast<int>(std::max<decltype(left)>(0, left));
    timeout_ms = timeout_ms < 0 ? left_ms : std::min(timeout_ms, left_ms);
  }
  if (Dirty(display)) {
    const auto due = last_present_ + kPresentInterval - Clock::now();
    if (due <= Clock::duration::zero()) {
      Present(display);
    } else {
      // Wake in time to show the pending change.
      const auto due_ms = std::chrono::duration_cast<std::chrono::milliseconds>(due).count() + 1;
      timeout_ms = timeout_ms < 0 ? static_cast<int>(due_ms)
                                  : std::min(timeout_ms, static_cast<int>(due_ms));
    }
  }
  WaitForEvents(timeout_ms);
  PresentIfDue(display);
}

void SdlHost::WaitForEvents(int timeout_ms) {
  ApplyPointer();
  if (Drain()) return;
  SDL_Event event;
  if (sdl_.WaitEventTimeout(&event, timeout_ms) != 0) Handle(event);
  Drain();
}

bool SdlHost::Dirty(const Display& display) const {
  return full_redraw_ || display.version() != shown_version_;
}

void SdlHost::PresentIfDue(const Display& display) {
  if (!Dirty(display)) return;
  if (Clock::now() - last_present_ < kPresentInterval) return;
  Present(display);
}

void SdlHost::Present(const Display& display) {
  last_present_ = Clock::now();
  shown_version_ = display.version();
  if (std::exchange(full_redraw_, false)) presenter_->Invalidate();
  if (!presenter_->Present(display, surface_w_, surface_h_)) full_redraw_ = true;
  ApplyPointer();
}

MouseState SdlHost::ToScreen(const Display& display, const PointerSample& sample) const {
  MouseState state;
  ViewToScreen(ViewRect{0, 0, kViewUnits, kViewUnits}, display.width(), display.height(), sample.x,
               sample.y, &state.x, &state.y);
  state.buttons = sample.buttons;
  return state;
}

void SdlHost::ReadWindowSize() {
  if (presenter_->ServerSize(&window_w_, &window_h_)) {
    surface_w_ = window_w_;
    surface_h_ = window_h_;
  } else {
    sdl_.GetWindowSize(window_, &window_w_, &window_h_);
    surface_w_ = window_w_;
    surface_h_ = window_h_;
    if (sdl_.GetWindowSizeInPixels) sdl_.GetWindowSizeInPixels(window_, &surface_w_, &surface_h_);
  }
  window_w_ = std::max(1, window_w_);
  window_h_ = std::max(1, window_h_);
  surface_w_ = std::max(1, surface_w_);
  surface_h_ = std::max(1, surface_h_);
}

}  // namespace

std::unique_ptr<Host> CreateSdlHost(const WindowOptions& options, std::string* error) {
  SdlLibrary sdl;
  if (!LoadSdlLibrary(&sdl, error)) return nullptr;
  auto fail = [&sdl, error](const std::string& what) -> std::unique_ptr<Host> {
    if (error) *error = what + ": " + sdl.GetError();
    sdl.Quit();
    return nullptr;
  };
  // The backend takes the stop requests itself (stop_signals.h).
  sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Should SDL ever draw the window through a renderer, it is the software one.
  sdl.SetHint(SDL_HINT_RENDER_DRIVER, "software");
  // A click that also activates the window is carried out like any other.
  sdl.SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // SDL grabs the pointer on every button press so that a drag leaving the
  // window still reports, and ungrabs it on the release. On X11 the grab
  // waits for two round trips to the server and the ungrab for one, between
  // the event and its handling, while the server already grabs the pointer
  // for the window on a press and holds it until the last button is up.
  sdl.SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
  // A window needs a desktop session: X11, or Wayland when one is
  // announced. Probing the console's framebuffer or a Wayland socket that
  // is not there would take over a text console or print the probe's own
  // complaints.
  const char* drivers = NamedVideoDriver();
  if (drivers == nullptr) drivers = DesktopVideoDrivers();
  if (!InitVideo(sdl, drivers)) return fail("cannot open a window");
  const char* driver = sdl.GetCurrentVideoDriver();
  // Drivers whose windows nobody sees count as no display, even by name.
  if (driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
      std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "evdev") == 0) {
    if (error) *error = "no display found";
    sdl.Quit();
    return nullptr;
  }
  // On X11 the native shared-memory framebuffer is both the fastest and the
  // smallest surface; other drivers keep SDL's default.
  if (std::strcmp(driver, "x11") == 0) sdl.SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

  SDL_Rect usable{0, 0, kViewWidth, kViewHeight};
  if (sdl.GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, kViewWidth, kViewHeight};
  // A scale larger than the screen would put the title bar out of reach.
  std::string note;
  const int scale = ChooseScale(options.scale, usable.w, usable.h, &note);
  if (!note.empty()) std::fprintf(stderr, "brixo: %s\n", note.c_str());
  // Made hidden, so that the window manager finds every property in place
  // when the window is first shown.
  SDL_Window* window = sdl.CreateWindow(
      kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kViewWidth * scale,
      kViewHeight * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (window == nullptr) return fail("cannot create the window");
  // Below one whole scale text becomes unreadable and one-pixel borders break.
  sdl.SetWindowMinimumSize(window, kViewWidth, kViewHeight);
  std::vector<std::uint32_t> icon = WindowIcon(kIconSize);
  if (SDL_Surface* picture = sdl.CreateRGBSurfaceWithFormatFrom(
          icon.data(), kIconSize, kIconSize, 32, kIconSize * 4, SDL_PIXELFORMAT_ARGB8888)) {
    sdl.SetWindowIcon(window, picture);
    sdl.FreeSurface(picture);
  }
  DressX11Window(sdl, window, "brixo", "Brixo");
  const bool x11_path = X11PathWanted() && X11ConnectionFd(sdl, window) >= 0;
  // Before the window shows, so that no motion elsewhere wakes the editor.
  if (x11_path) StopXInput2PointerEvents(sdl, window);
  sdl.ShowWindow(window);
  // SDL's window surface is asked for only when the window cannot be drawn
  // into directly: once made, it holds a picture of the whole window.
  std::unique_ptr<WindowPresenter> presenter = x11_path ? OpenX11Canvas(sdl, window) : nullptr;
  if (!presenter) presenter = OpenSurfacePresenter(sdl, window);
  if (!presenter) {
    sdl.DestroyWindow(window);
    return fail("cannot draw into the window");
  }
  return std::make_unique<SdlHost>(sdl, window, std::move(presenter));
}

}  // namespace brixo::platform
