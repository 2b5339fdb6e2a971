#include <windows.h>

#include <string>

#include "platform/shared_library.h"

namespace brixo::platform {

// SDL2.dll is looked for in the program's own folder and the system's,
// never in the current directory, which holds the user's files.
void* OpenSdlLibrary(std::string* why) {
  HMODULE library = ::LoadLibraryExW(
      L"SDL2.dll", nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (library == nullptr) *why = "SDL2.dll: error " + std::to_string(::GetLastError());
  return reinterpret_cast<void*>(library);
}

void* LibrarySymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

const char* DesktopVideoDrivers() { return "windows"; }

}  // namespace brixo::platform
