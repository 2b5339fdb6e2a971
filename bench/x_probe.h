// A small X client that watches and drives the editor's window from outside
// the process: waits for the window to be mapped, reads pixels back from the
// server and sends synthetic pointer and key events (XTest).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Xlib's connection record (Display in Xlib's own headers).
struct _XDisplay;

namespace brixo::bench {

using Clock = std::chrono::steady_clock;

// A window's place on the root window and its size, in pixels.
struct WindowBox {
  unsigned long id = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class XProbe {
 public:
  // Connects to $DISPLAY and starts watching the root window for mapped
  // windows; check ok() before use.
  XProbe();
  ~XProbe();
  XProbe(const XProbe&) = delete;
  XProbe& operator=(const XProbe&) = delete;

  bool ok() const { return display_ != nullptr; }
  // The root window's size.
  int screen_width() const;
  int screen_height() const;

  // Forgets the mapping events seen so far (call before starting a process).
  void Flush();
  // Waits until a window titled `title` is mapped; returns it with the time
  // its mapping event was read, or nothing at the deadline.
  std::optional<std::pair<WindowBox, Clock::time_point>> WaitForMap(const std::string& title,
                                                                    Clock::time_point deadline);
  // The window's current place and size.
  WindowBox Locate(unsigned long window) const;

  // The pixels of a root-window rectangle as 0xRRGGBB values, row by row.
  std::vector<std::uint32_t> Grab(int x, int y, int width, int height) const;

  // Synthetic input at root coordinates; each call is flushed to the server.
  void MoveTo(int x, int y) const;
  void Button(int button, bool down) const;
  void Key(const char* keysym_name) const;
  // Waits until the server has handled every request sent so far.
  void Sync() const;
  // Keys go to the window under the pointer again (an SDL window takes the
  // keyboard for itself when it is shown without a window manager).
  void FocusUnderPointer() const;

 private:
  ::_XDisplay* display_ = nullptr;
  unsigned long root_ = 0;
};

// A window of the probe's own, kept by a child process on a connection of
// its own, that fills itself with the other of two colours on every button
// press and does nothing else: a click on it costs what the X server and the
// read-back cost, with no work of a client's in between, the floor under a
// click-to-screen figure.
//
// The same window can come from a plain SDL 2 program instead: one that
// fills its window surface (SDL_UpdateWindowSurface), or one that fills a
// streaming texture and presents it through SDL's software renderer, the
// two ways SDL's public API offers a program that draws its own pixels.
class ReferenceWindow {
 public:
  enum class Kind { BareX, SdlSurface, SdlTexture };
  // Opens a size x size window at root position (x, y), its process on CPU
  // `cpu` alone (-1: anywhere), and waits until it shows; check ok().
  ReferenceWindow(const XProbe& x, int root_x, int root_y, int size, int cpu = -1,
                  Kind kind = Kind::BareX);
  ~ReferenceWindow();  // ends the child
  ReferenceWindow(const ReferenceWindow&) = delete;
  ReferenceWindow& operator=(const ReferenceWindow&) = delete;

  bool ok() const { return shown_; }

 private:
  int pid_ = -1;
  bool shown_ = false;
};

}  // namespace brixo::bench
