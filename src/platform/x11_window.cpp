/*
 * Reaches the X11 window behind an SDL window. X11WindowInfo is the gate: the descriptor lookup
 * and the dressing ask it first and give up on other drivers. Xlib functions are looked up at run
 * time through LoadedLibrary, and called only once complete() holds.
 */
#include "platform/x11_window.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "platform/x11_library.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#endif

namespace brixo::platform {

bool X11PathWanted() {
  const char* wanted = std::getenv("BRIXO_X11");
  // Only the exact text "off" counts; unset, empty or "OFF" leaves the path on.
  return wanted == nullptr || std::strcmp(wanted, "off") != 0;
}

LoadedLibrary::LoadedLibrary(const char* file)
    : handle_(::dlopen(file, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)), complete_(handle_ != nullptr) {}

void* LoadedLibrary::Symbol(const char* name) const {
  // A null handle means RTLD_DEFAULT to dlsym on Linux, which would search the whole process
  // instead.
  return handle_ != nullptr ? ::dlsym(handle_, name) : nullptr;
}

bool X11WindowInfo(const SdlLibrary& sdl, SDL_Window* window, SDL_SysWMinfo* info) {
#if defined(SDL_VIDEO_DRIVER_X11)
  // SDL reads the version before filling the struct, and fails without it.
  SDL_VERSION(&info->version);
  return sdl.GetWindowWMInfo(window, info) == SDL_TRUE && info->subsystem == SDL_SYSWM_X11;
#else
  (void)sdl, (void)window, (void)info;
  return false;
#endif
}

int X11ConnectionFd(const SdlLibrary& sdl, SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  if (!X11WindowInfo(sdl, window, &info)) return -1;
  return ConnectionNumber(info.info.x11.display);
#else
  (void)sdl, (void)window;
  return -1;
#endif
}

void DressX11Window(const SdlLibrary& sdl, SDL_Window* window, const char* res_name,
                    const char* res_class) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  if (!X11WindowInfo(sdl, window, &info)) return;
  LoadedLibrary xlib("libX11.so.6");
  decltype(&XSetClassHint) set_class = nullptr;
  decltype(&XDeleteProperty) remove = nullptr;
  xlib.LookUp(set_class, "XSetClassHint");
  xlib.LookUp(remove, "XDeleteProperty");
  if (!xlib.complete()) return;
  XClassHint hint{const_cast<char*>(res_name), const_cast<char*>(res_class)};
  set_class(info.info.x11.display, info.info.x11.window, &hint);
  // Without such a property the server changes nothing. Both requests may sit in Xlib's buffer
  // until a later flush.
  remove(info.info.x11.display, info.info.x11.window, XA_WM_TRANSIENT_FOR);
#else
  (void)sdl, (void)window, (void)res_name, (void)res_class;
#endif
}

}  // namespace brixo::platform
