// SDL's shared library, loaded at run time, and the video drivers it is
// asked for: dlopen on POSIX (shared_library.cpp), LoadLibrary of SDL2.dll
// beside the program on Windows (shared_library_windows.cpp).
#pragma once

#include <string>

namespace brixo::platform {

// Loads SDL 2's shared library under the names this system gives it, once
// per process (it is never closed: the X client libraries that SDL loads
// register exit handlers, which must find their code still mapped at exit).
// The library's handle, or null with the reason in *why.
void* OpenSdlLibrary(std::string* why);

// The address of the function `name` in the library, or null.
void* LibrarySymbol(void* library, const char* name);

// SDL's video drivers for this system's desktop session, as the driver hint
// names them: X11, or Wayland too when one is announced, on POSIX; Windows'
// own on Windows.
const char* DesktopVideoDrivers();

}  // namespace brixo::platform
