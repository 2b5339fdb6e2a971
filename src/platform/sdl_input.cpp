/*
 * Stateless lookups from SDL's buttons and keycodes to the editor's own input values, where 0 or
 * an empty string means no match.
 */
#include "platform/sdl_input.h"

#include "platform/keys.h"

namespace brixo::platform {

int ButtonBit(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return 1;
    case SDL_BUTTON_RIGHT:
      return 2;
    case SDL_BUTTON_MIDDLE:
      return 4;
    default:
      return 0;
  }
}

std::string SpecialKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_ESCAPE:
      return std::string(1, kEsc);
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return std::string(1, kEnter);
    case SDLK_BACKSPACE:
      return std::string(1, kBackspace);
    case SDLK_LEFT:
      return ExtendedKey(kScanLeft);
    case SDLK_RIGHT:
      return ExtendedKey(kScanRight);
    case SDLK_UP:
      return ExtendedKey(kScanUp);
    case SDLK_DOWN:
      return ExtendedKey(kScanDown);
    default:
      break;
  }
  // SDL numbers F1 to F10 consecutively, so F3 gives 1 + 2 = 3; F11 and F12 yield the empty
  // string.
  if (key >= SDLK_F1 && key <= SDLK_F10) return FunctionKey(1 + (key - SDLK_F1));
  return {};
}

std::string ControlKey(const SDL_Keysym& key) {
  // Ctrl itself is not tested here, so the caller must have checked it.
  if (key.sym == SDLK_z) return std::string((key.mod & KMOD_SHIFT) != 0 ? kRedoKey : kUndoKey);
  if (key.sym == SDLK_y) return std::string(kRedoKey);
  return {};
}

}  // namespace brixo::platform
