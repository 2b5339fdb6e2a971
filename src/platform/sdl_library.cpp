#include "platform/sdl_library.h"

#include <dlfcn.h>

namespace brixo::platform {

namespace {

// SDL 2's shared library under its run-time name, then the development link.
constexpr const char* kLibraryNames[] = {"libSDL2-2.0.so.0", "libSDL2.so"};

}  // namespace

bool LoadSdlLibrary(SdlLibrary* sdl, std::string* error) {
  void* handle = nullptr;
  std::string why;
  for (const char* name : kLibraryNames) {
    // Never closed: the X client libraries that SDL loads register exit
    // handlers, which must find their code still mapped at exit.
    handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) break;
    if (const char* message = ::dlerror()) why = message;
  }
  if (handle == nullptr) {
    if (error) *error = "cannot load SDL 2 (" + why + ")";
    return false;
  }
  bool complete = true;
#define BRIXO_SDL_LOOKUP(name)                                                      \
  sdl->name = reinterpret_cast<decltype(sdl->name)>(::dlsym(handle, "SDL_" #name)); \
  if (sdl->name == nullptr && complete) {                                           \
    complete = false;                                                               \
    if (error) *error = "the SDL library lacks SDL_" #name;                         \
  }
  BRIXO_SDL_FUNCTIONS(BRIXO_SDL_LOOKUP)
  BRIXO_SDL_LOOKUP(GetWindowWMInfo)
#undef BRIXO_SDL_LOOKUP
  sdl->GetWindowSizeInPixels = reinterpret_cast<decltype(sdl->GetWindowSizeInPixels)>(
      ::dlsym(handle, "SDL_GetWindowSizeInPixels"));
  return complete;
}

}  // namespace brixo::platform
