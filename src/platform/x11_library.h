// For the X11 files only: the window's X11 details, and the functions of an
// X client library that SDL has already loaded.
#pragma once

#include <SDL_syswm.h>

#include "platform/sdl_library.h"

namespace brixo::platform {

// A library that SDL has already loaded (its X library, its XInput library),
// found without loading a second copy, which could not share SDL's
// connection; the functions looked up in it stay valid while SDL is loaded.
class LoadedLibrary {
 public:
  // `file` as the dynamic loader names it, e.g. "libX11.so.6".
  explicit LoadedLibrary(const char* file);
  // Sets `function` to the library's function `name`; a library that is not
  // loaded, or lacks the function, makes complete() false.
  template <typename Function>
  void LookUp(Function*& function, const char* name) {
    function = reinterpret_cast<Function*>(Symbol(name));
    complete_ = complete_ && function != nullptr;
  }
  // Every function looked up so far was found.
  bool complete() const { return complete_; }

 private:
  void* Symbol(const char* name) const;

  void* handle_ = nullptr;
  bool complete_ = true;
};

// Fills `info` with the window's system details; true when the window is an
// X11 one (its display and window then in info->info.x11).
bool X11WindowInfo(const SdlLibrary& sdl, SDL_Window* window, SDL_SysWMinfo* info);

}  // namespace brixo::platform
