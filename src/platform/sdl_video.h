// Starting SDL's video under an environment of the backend's choosing, put
// back as it was before anything else runs.
#pragma once

#include "platform/sdl_library.h"

namespace brixo::platform {

// The video driver the user named in SDL_VIDEODRIVER; empty counts as none.
const char* NamedVideoDriver();

// SDL_Init for video with the driver hint `drivers`; true when it started.
bool InitVideo(const SdlLibrary& sdl, const char* drivers);

}  // namespace brixo::platform
