// The SDL functions the window backend calls, looked up in SDL's shared
// library when the first window opens. Headless runs never load SDL, nor the
// fifty-odd audio, X, Wayland and D-Bus libraries it depends on, which
// would otherwise take most of a short run's start-up time.
#pragma once

#include <SDL.h>

#include <string>

// Declared by SDL_syswm.h, which brings the X headers with it.
struct SDL_SysWMinfo;

namespace brixo::platform {

// X(name) for every function SDL_<name> the backend uses.
#define BRIXO_SDL_FUNCTIONS(X)      \
  X(Init)                           \
  X(Quit)                           \
  X(GetError)                       \
  X(SetHint)                        \
  X(GetCurrentVideoDriver)          \
  X(GetDisplayUsableBounds)         \
  X(CreateWindow)                   \
  X(DestroyWindow)                  \
  X(SetWindowMinimumSize)           \
  X(SetWindowIcon)                  \
  X(ShowWindow)                     \
  X(GetWindowSurface)               \
  X(GetWindowSize)                  \
  X(LockSurface)                    \
  X(UnlockSurface)                  \
  X(CreateRGBSurfaceWithFormatFrom) \
  X(FreeSurface)                    \
  X(MapRGB)                         \
  X(UpdateWindowSurfaceRects)       \
  X(PollEvent)                      \
  X(PumpEvents)                     \
  X(PeepEvents)                     \
  X(WaitEventTimeout)               \
  X(PushEvent)                      \
  X(ShowCursor)                     \
  X(StartTextInput)                 \
  X(StopTextInput)

struct SdlLibrary {
#define BRIXO_SDL_MEMBER(name) decltype(&SDL_##name) name = nullptr;
  BRIXO_SDL_FUNCTIONS(BRIXO_SDL_MEMBER)
#undef BRIXO_SDL_MEMBER
  SDL_bool(SDLCALL* GetWindowWMInfo)(SDL_Window*, SDL_SysWMinfo*) = nullptr;
  // SDL 2.26 and later; without it the window's size in pixels is its size.
  decltype(&SDL_GetWindowSizeInPixels) GetWindowSizeInPixels = nullptr;
};

// Loads SDL's shared library (once per process; it stays loaded) and looks
// up every function. false, with the reason in *error, when it cannot.
bool LoadSdlLibrary(SdlLibrary* sdl, std::string* error);

}  // namespace brixo::platform
