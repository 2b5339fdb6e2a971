// What the window backend does on X11 beyond SDL's public API, each part in
// a file of its own: the window's dressing (x11_window.cpp), the end of
// SDL's XInput2 pointer selections (x11_input.cpp) and drawing straight into
// the window (x11_canvas.cpp). Builds whose SDL lacks the X11 driver, and
// windows that are not X11 windows, get none of it. BRIXO_X11=off in the
// environment turns off everything but the dressing: the window then takes
// SDL's public path, as on every other platform.
#pragma once

#include <memory>

#include "platform/sdl_library.h"
#include "platform/window_presenter.h"

namespace brixo::platform {

// False when the environment says BRIXO_X11=off.
bool X11PathWanted();

// The descriptor of the window's X server connection; -1 when the window is
// not an X11 window.
int X11ConnectionFd(const SdlLibrary& sdl, SDL_Window* window);

// Makes an X11 window an ordinary application window before it is shown:
// its class (WM_CLASS res_name, res_class, which SDL gives one name) and no
// WM_TRANSIENT_FOR (SDL marks its windows transient for the root window
// when no window manager has told the server about Motif hints yet, and
// window managers then take the window for a dialog). Does nothing on other
// drivers.
void DressX11Window(const SdlLibrary& sdl, SDL_Window* window, const char* res_name,
                    const char* res_class);

// Ends the XInput2 pointer events that SDL's X11 driver asks for: the raw
// ones on the root window (every pointer motion and button anywhere on the
// screen, for its relative mouse mode, which the editor never uses: any
// motion over other windows would wake the editor), and those on the window
// itself, in whose place the server then sends the window's core pointer
// events, which SDL reads alike. Does nothing on other drivers.
void StopXInput2PointerEvents(const SdlLibrary& sdl, SDL_Window* window);

// Draws straight into an X11 window (a true- or direct-colour visual of 8,
// 16, 24 or 32 bits a pixel) through the X library SDL talks to the server
// with, or nothing (another driver, another visual).
std::unique_ptr<WindowPresenter> OpenX11Canvas(const SdlLibrary& sdl, SDL_Window* window);

}  // namespace brixo::platform
