// How the window backend turns SDL's input into the
// editor's: pointer record bits and the key read's values.
#pragma once

#include <SDL.h>

#include <string>

namespace brixo::platform {

// The pointer record's bit of an SDL button; 0 for buttons the editor never sees.
int ButtonBit(Uint8 button);

// The key read's value of a non-text key, or "" for keys the editor never sees.
std::string SpecialKey(SDL_Keycode key);

// The key read's value of a key pressed with Ctrl: the undo and redo keys,
// or "" (the editor has no other Ctrl keys).
std::string ControlKey(const SDL_Keysym& key);

}  // namespace brixo::platform
