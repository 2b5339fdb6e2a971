#include "platform/sdl_video.h"

#ifdef __linux__
#include <sys/stat.h>
#endif

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/dos_calls.h"
#include "platform/window_view.h"

namespace brixo::platform {

namespace {

// An environment variable as it was, to be put back once the video has started.
class SavedVariable {
 public:
  explicit SavedVariable(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) value_ = value;
  }
  ~SavedVariable() { calls::SetVariable(name_, value_ ? value_->c_str() : nullptr); }
  SavedVariable(const SavedVariable&) = delete;
  SavedVariable& operator=(const SavedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> value_;
};

}  // namespace

const char* NamedVideoDriver() {
  const char* named = std::getenv("SDL_VIDEODRIVER");
  return named != nullptr && *named != '\0' ? named : nullptr;
}

// The input method that SDL opens on X11 follows the locale of the
// environment, and for a UTF-8 locale the X library first parses the
// locale's 500 kB compose table: a third of the start-up time and most of a
// MiB, for characters the editor drops (it takes printable ASCII only). The
// C locale's table holds every dead-key sequence that gives an ASCII
// character, so the video start-up sees the C locale.
//
// SDL connects to the session's message bus at start-up. Without a bus (no
// address and no socket in XDG_RUNTIME_DIR, as under Xvfb or over ssh) the
// bus library would start a bus daemon of its own through dbus-launch,
// which outlives the editor and delays every start; an address that names
// no transport makes the connection fail at once.
//
// An empty SDL_VIDEODRIVER would make SDL read it over the driver hint and
// try every driver it has, the console's among them; it names no driver,
// so the video start-up does not see it (SDL also refuses a hint while its
// variable is set), and the driver hint `drivers` applies.
bool InitVideo(const SdlLibrary& sdl, const char* drivers) {
  const SavedVariable locale("LC_ALL");
  const SavedVariable bus_address("DBUS_SESSION_BUS_ADDRESS");
  const SavedVariable driver("SDL_VIDEODRIVER");
  calls::SetVariable("LC_ALL", "C");
  if (NamedVideoDriver() == nullptr) calls::SetVariable("SDL_VIDEODRIVER", nullptr);
  sdl.SetHint(SDL_HINT_VIDEODRIVER, drivers);
#ifdef __linux__
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat bus {};
    const bool socket =
        runtime != nullptr && ::stat((std::string(runtime) + "/bus").c_str(), &bus) == 0;
    if (!socket) ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
  }
#endif
  return sdl.Init(SDL_INIT_VIDEO) == 0;
}

int ChooseScale(int asked, int usable_w, int usable_h, std::string* note) {
  const int fits = FitScale(usable_w, usable_h);
  if (asked <= 0) return fits;
  if (asked <= fits) return asked;
  *note = "--scale " + std::to_string(asked) + " does not fit the screen's usable area of " +
          std::to_string(usable_w) + " x " + std::to_string(usable_h) + "; using --scale " +
          std::to_string(fits);
  return fits;
}

}  // namespace brixo::platform
