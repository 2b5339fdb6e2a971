// The window backend (SDL2). The only place of the project that includes SDL.
#pragma once

#include <memory>
#include <string>

#include "platform/host.h"

namespace brixo::platform {

struct WindowOptions {
  // 0: the largest whole factor that fits the desktop, which also bounds
  // a larger one asked for
  int scale = 0;
};

// Opens the window; returns nothing (and a message) when no display is there.
std::unique_ptr<Host> CreateSdlHost(const WindowOptions& options, std::string* error);

}  // namespace brixo::platform
