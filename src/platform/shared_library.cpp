#include "platform/shared_library.h"

#include <dlfcn.h>

#include <cstdlib>

namespace brixo::platform {

namespace {

// SDL 2's shared library under its run-time name, then the development link.
constexpr const char* kLibraryNames[] = {"libSDL2-2.0.so.0", "libSDL2.so"};

}  // namespace

void* OpenSdlLibrary(std::string* why) {
  for (const char* name : kLibraryNames) {
    if (void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL)) return handle;
    if (const char* message = ::dlerror()) *why = message;
  }
  return nullptr;
}

void* LibrarySymbol(void* library, const char* name) { return ::dlsym(library, name); }

const char* DesktopVideoDrivers() { return std::getenv("WAYLAND_DISPLAY") ? "x11,wayland" : "x11"; }

}  // namespace brixo::platform
