// Windows has no X server: the window always takes SDL's public path.
#include "platform/x11_window.h"

namespace brixo::platform {

bool X11PathWanted() { return false; }

int X11ConnectionFd(const SdlLibrary&, SDL_Window*) { return -1; }

void DressX11Window(const SdlLibrary&, SDL_Window*, const char*, const char*) {}

void StopXInput2PointerEvents(const SdlLibrary&, SDL_Window*) {}

std::unique_ptr<WindowPresenter> OpenX11Canvas(const SdlLibrary&, SDL_Window*) { return nullptr; }

}  // namespace brixo::platform
