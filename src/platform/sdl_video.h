// Starting SDL's video under an environment of the backend's choosing, put
// back as it was before anything else runs.
#pragma once

#include <string>

#include "platform/sdl_library.h"

namespace brixo::platform {

// The video driver the user named in SDL_VIDEODRIVER; empty counts as none.
const char* NamedVideoDriver();

// SDL_Init for video with the driver hint `drivers`; true when it started.
bool InitVideo(const SdlLibrary& sdl, const char* drivers);

// The window's whole scale for a usable area of usable_w x usable_h: the
// largest that fits when `asked` is 0, else `asked` unless it is larger than
// that; then the largest that fits, and *note (else left empty) says so.
int ChooseScale(int asked, int usable_w, int usable_h, std::string* note);

}  // namespace brixo::platform
