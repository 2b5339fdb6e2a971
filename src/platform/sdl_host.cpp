#include "platform/sdl_host.h"

namespace brixo::platform {

std::unique_ptr<Host> CreateSdlHost(const WindowOptions&, std::string* error) {
  if (error) *error = "no window backend";
  return nullptr;
}

}  // namespace brixo::platform
