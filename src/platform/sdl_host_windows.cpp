// The Windows program's window, until the backend that draws through SDL's
// public interface alone takes its place: a run that asks for the window is
// told that this build has none, and --headless runs as everywhere.
#include "platform/sdl_host.h"

namespace brixo::platform {

std::unique_ptr<Host> CreateSdlHost(const WindowOptions&, std::string* error) {
  *error = "this Windows build has no window yet; run with --headless --script FILE";
  return nullptr;
}

}  // namespace brixo::platform
