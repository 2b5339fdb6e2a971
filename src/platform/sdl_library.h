// The SDL functions the window backend calls, looked up in SDL's shared
// library when the first window opens. Headless runs never load SDL, nor the
// fifty-odd audio, X, Wayland and D-Bus libraries it depends on, which
// would otherwise take most of a short run's start-up time.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Declared by SDL_syswm.h, which brings the X headers with it.
struct SDL_SysWMinfo;

namespace brixo::platform {

// X(name) for every function SDL_<name> the backend uses.
#define BRIXO_SDL_FUNCTIONS(X) \
  X(Init)                      \
  X(Quit)                      \
  X(GetError)                  \
  X(SetHint)                   \
  X(GetCurrentVideoDriver)     \
  X(GetDisplayUsableBounds)    \
  X(CreateWindow)              \
  X(DestroyWindow)             \
  X(SetWindowMinimumSize)      \
  X(ShowWindow)                \
  X(GetWindowSurface)          \
  X(GetWindowSize)             \
  X(LockSurface)               \
  X(UnlockSurface)             \
  X(MapRGB)                    \
  X(UpdateWindowSurfaceRects)  \
  X(PollEvent)                 \
  X(PumpEvents)                \
  X(PeepEvents)                \
  X(WaitEventTimeout)          \
  X(ShowCursor)                \
  X(StartTextInput)            \
  X(StopTextInput)

struct SdlLibrary {
#define BRIXO_SDL_MEMBER(name) decltype(&SDL_##name) name = nullptr;
  BRIXO_SDL_FUNCTIONS(BRIXO_SDL_MEMBER)
#undef BRIXO_SDL_MEMBER
  SDL_bool(SDLCALL* GetWindowWMInfo)(SDL_Window*, SDL_SysWMinfo*) = nullptr;
  // SDL 2.26 and later; without it the window's size in pixels is its size.
  decltype(&SDL_GetWindowSizeInPixels) GetWindowSizeInPixels = nullptr;
};

// A library that SDL has already loaded (its X library, its XInput library),
// found without loading a second copy, which could not share SDL's
// connection; the functions looked up in it stay valid while SDL is loaded.
class LoadedLibrary {
 public:
  // `file` as the dynamic loader names it, e.g. "libX11.so.6".
  explicit LoadedLibrary(const char* file);
  // Sets `function` to the library's function `name`; a library that is not
  // loaded, or lacks the function, makes complete() false.
  template <typename Function>
  void LookUp(Function*& function, const char* name) {
    function = reinterpret_cast<Function*>(Symbol(name));
    complete_ = complete_ && function != nullptr;
  }
  // Every function looked up so far was found.
  bool complete() const { return complete_; }

 private:
  void* Symbol(const char* name) const;

  void* handle_ = nullptr;
  bool complete_ = true;
};

// Loads SDL's shared library (once per process; it stays loaded) and looks
// up every function. false, with the reason in *error, when it cannot.
bool LoadSdlLibrary(SdlLibrary* sdl, std::string* error);

// The descriptor of the window's X server connection, which becomes readable
// when events arrive; -1 when the window is not an X11 window.
int X11ConnectionFd(const SdlLibrary& sdl, SDL_Window* window);

// Fills `info` with the window's system details; true when the window is an
// X11 one (its display and window then in info->info.x11). Only in builds
// whose SDL has the X11 driver.
bool X11WindowInfo(const SdlLibrary& sdl, SDL_Window* window, SDL_SysWMinfo* info);

// Makes an X11 window an ordinary application window before it is shown:
// its class (WM_CLASS res_name, res_class), its icon (_NET_WM_ICON, `size`
// x `size` pixels of 0xAARRGGBB, row by row), and no WM_TRANSIENT_FOR
// (SDL marks its windows transient for the root window when no window
// manager has told the server about Motif hints yet, and window managers
// then take the window for a dialog). Does nothing on other drivers.
void DressApplicationWindow(const SdlLibrary& sdl, SDL_Window* window, const char* res_name,
                            const char* res_class, int size,
                            const std::vector<std::uint32_t>& icon);

// Ends the XInput2 pointer events that SDL's X11 driver asks for: the raw
// ones on the root window (every pointer motion and button anywhere on the
// screen, for its relative mouse mode, which the editor never uses; each
// press otherwise reaches the editor twice, the raw copy first, and any
// motion over other windows wakes it too), and those on the window itself,
// in whose place the server then sends the window's core pointer events,
// which the X11 pointer reader takes off the connection (SDL reads both
// kinds alike). Does nothing on other drivers.
void StopXInput2PointerEvents(const SdlLibrary& sdl, SDL_Window* window);

// Drawing straight into an X11 window through the X library that SDL itself
// talks to the server with. SDL's window surface is a second picture of the
// whole window in this process (4.7 MiB at 1280 x 960); here the window's
// pixels exist only on the server, and a changed part is converted into a
// small strip and sent with XPutImage, a strip at a time. A strip goes out
// as the request's own data, so the strip can be reused at once, and no
// round trip to the server waits for it.
class X11Canvas {
 public:
  // Bytes of the strip; a band taller than this holds is sent in parts.
  static constexpr std::size_t kStripBytes = 64 * 1024;
  // Bits to which each bitmap row is padded.
  static constexpr int kBitmapPad = 32;

  // The canvas of an X11 window with a true- or direct-colour visual of 8,
  // 16, 24 or 32 bits a pixel, or nothing (another video driver, or a
  // visual it cannot draw on: the caller then draws through SDL's window
  // surface).
  static std::unique_ptr<X11Canvas> Open(const SdlLibrary& sdl, SDL_Window* window);
  ~X11Canvas();
  X11Canvas(const X11Canvas&) = delete;
  X11Canvas& operator=(const X11Canvas&) = delete;

  int bytes_per_pixel() const { return bytes_per_pixel_; }
  // The window's pixel value of an 8-bit red, green, blue colour.
  std::uint32_t Map(std::uint8_t r, std::uint8_t g, std::uint8_t b) const;
  // The strip as rows of `width` pixels, packed, and how many such rows it
  // holds (at least one).
  std::uint8_t* strip() { return strip_.data(); }
  int StripRows(int width);
  // Sends the strip's first h rows of w pixels to window position (x, y).
  void Put(int x, int y, int w, int h);
  // Fills window rectangle (x, y, w, h) with pixel value `value`: a request
  // of a few bytes in place of the rectangle's pixels.
  void Fill(int x, int y, int w, int h, std::uint32_t value);
  // Whether the strip can carry bitmaps, and whether a bitmap byte's
  // leftmost pixel is its lowest bit.
  bool bitmaps() const;
  bool bitmap_lsb_first() const;
  // The strip as rows of a bitmap `width` pixels wide, BitmapPitch bytes
  // apart, and how many such rows it holds (at least one).
  static int BitmapPitch(int width);
  int BitmapRows(int width);
  // Sends the strip's first h rows of a w-pixel bitmap to window position
  // (x, y): pixel value `one` where a bit is set, `zero` where it is clear.
  void PutBits(int x, int y, int w, int h, std::uint32_t one, std::uint32_t zero);
  // Hands what was put to the server without waiting for it.
  void Flush();

  struct Impl;

 private:
  explicit X11Canvas(std::unique_ptr<Impl> impl);
  // How many rows of `row` bytes the strip holds, at least one, grown to
  // hold one when it does not.
  int RowsOf(std::size_t row);

  std::unique_ptr<Impl> impl_;
  int bytes_per_pixel_ = 4;
  std::vector<std::uint8_t> strip_;
};

}  // namespace brixo::platform
