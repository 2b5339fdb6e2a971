// How the window backend puts the emulated screen in its window: through
// SDL's window surface on every platform, or an X11 path of its own
// (x11_window.h).
#pragma once

#include <memory>

#include "platform/display.h"
#include "platform/sdl_library.h"

namespace brixo::platform {

class WindowPresenter {
 public:
  virtual ~WindowPresenter() = default;
  // Shows what changed on `display` since the last present in a window of
  // width x height pixels (all of it after Invalidate, or when the window's
  // size or the screen's mode changed) and hands it to the display server
  // without waiting. false when the window could not be drawn into now: the
  // next present draws all of it.
  virtual bool Present(const Display& display, int width, int height) = 0;
  // The next present draws everything (the window's contents were lost).
  virtual void Invalidate() = 0;
  // The window's size in pixels as the display server has it now, in
  // width and height, where the presenter can ask the server itself; false
  // when only SDL's own notion of it is at hand. SDL takes its notion from
  // the size notices it reads and drops a notice of the size it already
  // holds, so a late notice of an older size leaves it behind the window.
  virtual bool ServerSize(int* width, int* height) {
    (void)width, (void)height;
    return false;
  }
};

// Draws into SDL's window surface, converting only the changed parts and
// updating only those on the screen; nothing when the window has no surface.
std::unique_ptr<WindowPresenter> OpenSurfacePresenter(const SdlLibrary& sdl, SDL_Window* window);

}  // namespace brixo::platform
