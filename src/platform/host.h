// The narrow interface between the kit and the outside world: where mouse
// samples and keys come from, where the screen is shown, and how time passes.
// Three backends: a window (sdl_host), the browser page (web_host) and a
// scripted headless run (headless_host).
#pragma once

#include <string>
#include <string_view>

#include "platform/display.h"

namespace brixo::platform {

// Pointer position in pixels of the current mode; buttons bit 0 left, bit 1
// right, bit 2 middle.
struct MouseState {
  int x = 0;
  int y = 0;
  int buttons = 0;
};

// Thrown from a poll when the input has ended for good (script used up,
// window session terminated by a signal); the program then shuts down.
struct InputClosed {};

// Thrown to end the program with an exit status (the kit's "end the program").
struct ProgramExit {
  int status = 0;
};

class Host {
 public:
  virtual ~Host() = default;

  // One MouseStatus call: the next sample the host hands out (the window and
  // the page by their input rule, the headless script in its order), or the
  // state unchanged. `current` is the last state returned. Positions are
  // clamped to the display by the caller.
  virtual MouseState PollMouse(const Display& display, const MouseState& current) = 0;

  // One non-waiting key read: "" (no key), one character, or "\0" + scan code.
  virtual std::string PollKey(const Display& display) = 0;

  // Waits for n refreshes of the emulated display at `hertz`, presenting the
  // screen; returns at once for n <= 0. Headless backends do not sleep.
  virtual void WaitRefreshes(const Display& display, int n, int hertz) = 0;

  // The program shows or hides its pointer (a visible flag, not a counter).
  virtual void SetPointerVisible(bool visible) = 0;

  // From now on, used-up input ends the program (the main loop has started).
  virtual void AllowEndOfInput() = 0;

  // Whether the user has asked to close the window and the main loop has
  // not taken the request yet. Only a window reports one.
  virtual bool CloseRequested() const { return false; }

  // Takes a pending close request; true when there was one.
  virtual bool TakeCloseRequest() { return false; }
};

}  // namespace brixo::platform
