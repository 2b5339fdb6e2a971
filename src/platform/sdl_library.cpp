/*
 * Fills a table of function pointers by name from the SDL library opened at run time, and fails if
 * a required one is missing.
 */
#include "platform/sdl_library.h"

#include "platform/shared_library.h"

namespace brixo::platform {

bool LoadSdlLibrary(SdlLibrary* sdl, std::string* error) {
  std::string why;
  void* handle = OpenSdlLibrary(&why);
  if (handle == nullptr) {
    if (error) *error = "cannot load SDL 2 (" + why + ")";
    return false;
  }
  // A miss does not stop the lookups, but only the first missing name reaches *error.
  bool complete = true;
#define BRIXO_SDL_LOOKUP(name)                                                            \
  sdl->name = reinterpret_cast<decltype(sdl->name)>(LibrarySymbol(handle, "SDL_" #name)); \
  if (sdl->name == nullptr && complete) {                                                 \
    complete = false;                                                                     \
    if (error) *error = "the SDL library lacks SDL_" #name;                               \
  }
  BRIXO_SDL_FUNCTIONS(BRIXO_SDL_LOOKUP)
  BRIXO_SDL_LOOKUP(GetWindowWMInfo)
#undef BRIXO_SDL_LOOKUP
  sdl->GetWindowSizeInPixels = reinterpret_cast<decltype(sdl->GetWindowSizeInPixels)>(
      LibrarySymbol(handle, "SDL_GetWindowSizeInPixels"));
  // GetWindowSizeInPixels does not count towards this result, so it can be null even on true.
  return complete;
}

}  // namespace brixo::platform
