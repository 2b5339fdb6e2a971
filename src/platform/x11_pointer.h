// The pointer of an X11 window read straight off the server connection.
//
// SDL turns each X pointer event into one of its own: it runs the event
// through the input method, hit-tests the window, updates its mouse record,
// writes the window's user time property and queues a copy behind a lock,
// about 50 microseconds of a click's way to the screen. Here the X library
// hands every pointer event of the window to this reader the moment it is
// read from the connection, whoever reads it (SDL's event pump, or a
// request waiting for its reply), so the events keep the order the server
// sent them in and SDL never sees them.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sdl_library.h"

namespace brixo::platform {

class X11Pointer {
 public:
  // One pointer event in window coordinates. A press or release names the
  // button that changed (1 left, 2 middle, 3 right, as the X server numbers
  // them); motion and the pointer entering the window name none.
  struct Event {
    enum class Kind : std::uint8_t { Motion, Press, Release };
    Kind kind = Kind::Motion;
    int x = 0;
    int y = 0;
    int button = 0;
  };

  // Starts reading the pointer of an X11 window, or returns nothing (another
  // video driver, or an X library without what this needs).
  static std::unique_ptr<X11Pointer> Open(const SdlLibrary& sdl, SDL_Window* window);
  // Gives the pointer events back to SDL.
  ~X11Pointer();
  X11Pointer(const X11Pointer&) = delete;
  X11Pointer& operator=(const X11Pointer&) = delete;

  // Sends the requests the X library still holds, reads what the server has
  // sent so far without waiting, and moves the pointer events read since the last call
  // into *events, oldest first. Returns true when other events wait in the
  // X library's queue for SDL's event pump.
  bool Take(std::vector<Event>* events);

  // Tells the window manager when the user last pressed a button in the
  // window (_NET_WM_USER_TIME, which SDL would have written on each press),
  // when a press came since the last call. Sends at once: call it after the
  // picture has gone out, so that the press's pixels never wait for it.
  void AnnounceUserTime();

  struct Impl;

 private:
  explicit X11Pointer(std::unique_ptr<Impl> impl);

  std::unique_ptr<Impl> impl_;
};

}  // namespace brixo::platform
