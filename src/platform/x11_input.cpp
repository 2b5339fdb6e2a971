// SDL's X11 driver selects XInput2 pointer events on the root window and on
// its own; an empty mask for the same devices removes each selection.
#include "platform/x11_library.h"
#include "platform/x11_window.h"

#if defined(SDL_VIDEO_DRIVER_X11) && __has_include(<X11/extensions/XInput2.h>)
#include <X11/extensions/XInput2.h>
#define BRIXO_HAVE_XINPUT2 1
#endif

namespace brixo::platform {

void StopXInput2PointerEvents(const SdlLibrary& sdl, SDL_Window* window) {
#if defined(BRIXO_HAVE_XINPUT2)
  SDL_SysWMinfo info;
  if (!X11WindowInfo(sdl, window, &info)) return;
  // SDL has loaded the XInput library when it selected the events.
  LoadedLibrary xi("libXi.so.6");
  decltype(&XISelectEvents) select_events = nullptr;
  xi.LookUp(select_events, "XISelectEvents");
  if (!xi.complete()) return;
  unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
  XIEventMask none{XIAllMasterDevices, static_cast<int>(sizeof mask), mask};
  ::Display* display = info.info.x11.display;
  select_events(display, DefaultRootWindow(display), &none, 1);
  select_events(display, info.info.x11.window, &none, 1);
#else
  (void)sdl, (void)window;
#endif
}

}  // namespace brixo::platform
