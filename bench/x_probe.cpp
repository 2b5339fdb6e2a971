/*
 * Finds an X window by its title, sends it synthetic input and reads pixels back from the root
 * window, all over one X connection. A process-wide error handler lets a failed query come back as
 * an empty or zero result. For a baseline, a forked child opens its own connection and runs a bare
 * Xlib or an SDL loop that flips between white and black at a button press, while the parent reads
 * pixels through the probe until white shows. The probe must therefore be connected first. Flush
 * belongs before the watched program starts, since WaitForMap also accepts map events already
 * queued.
 */
#include "x_probe.h"

#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace brixo::bench {

namespace {

// The window's title as WM_NAME or, failing that, _NET_WM_NAME.
std::string TitleOf(Display* display, Window window) {
  char* name = nullptr;
  if (XFetchName(display, window, &name) != 0 && name != nullptr) {
    std::string title(name);
    XFree(name);
    return title;
  }
  const Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  // The length 256 counts 32-bit units, so at most 1024 bytes of title are read. A missing
  // property also returns Success, with null data, hence the second test.
  if (XGetWindowProperty(display, window, net_name, 0, 256, False, utf8, &type, &format, &items,
                         &after, &data) == Success &&
      data != nullptr) {
    title.assign(reinterpret_cast<char*>(data), items);
    XFree(data);
  }
  return title;
}

// A window error (the window went away between the event and the query)
// must not end the probe.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

XProbe::XProbe() {
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) return;
  // Xlib's default handler exits the process. This one applies to the whole process, not to this
  // connection alone.
  XSetErrorHandler(IgnoreErrors);
  root_ = DefaultRootWindow(display_);
  XSelectInput(display_, root_, SubstructureNotifyMask);
  // Once this returns, the server has the event selection in force, so a window mapped from here
  // on is reported.
  XSync(display_, False);
}

XProbe::~XProbe() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

int XProbe::screen_width() const { return DisplayWidth(display_, DefaultScreen(display_)); }
int XProbe::screen_height() const { return DisplayHeight(display_, DefaultScreen(display_)); }

void XProbe::Flush() {
  // The round trip brings in events the server has already sent; the loop then drops them along
  // with those queued before.
  XSync(display_, False);
  XEvent event;
  while (XPending(display_) > 0) XNextEvent(display_, &event);
}

std::optional<std::pair<WindowBox, Clock::time_point>> XProbe::WaitForMap(
    const std::string& title, Clock::time_point deadline) {
  const int fd = ConnectionNumber(display_);
  while (true) {
    // The queue is emptied before polling, because events Xlib has already read no longer make the
    // socket readable. A deadline already past still gets this one pass.
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type != MapNotify) continue;
      // Taken before the title and position queries, so their round trips don't count in the
      // reported time.
      const Clock::time_point seen = Clock::now();
      if (TitleOf(display_, event.xmap.window) == title) {
        return std::make_pair(Locate(event.xmap.window), seen);
      }
    }
    // Rounded down to whole milliseconds: with 0.9 ms left the count is 0 and the wait ends.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    // One sleep lasts at most 100 ms: with 250 ms left it polls for 100, then looks at the queue
    // and the deadline again.
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
  }
}

WindowBox XProbe::Locate(unsigned long window) const {
  WindowBox box;
  box.id = window;
  XWindowAttributes attributes{};
  // Zero means the query failed, as when the window has gone; the box then carries only its id,
  // with zero place and size.
  if (XGetWindowAttributes(display_, window, &attributes) == 0) return box;
  Window child = 0;
  // The attributes give a position relative to the parent, which may be a window manager's frame,
  // so the window's own corner is translated to root coordinates.
  XTranslateCoordinates(display_, window, root_, 0, 0, &box.x, &box.y, &child);
  box.width = attributes.width;
  box.height = attributes.height;
  return box;
}

std::vector<std::uint32_t> XProbe::Grab(int x, int y, int width, int height) const {
  std::vector<std::uint32_t> pixels;
  XImage* image = XGetImage(display_, root_, x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  // A failed read, such as a rectangle reaching off the screen, gives an empty vector, which
  // callers must test before indexing.
  if (image == nullptr) return pixels;
  pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      // The mask drops whatever lies above the 24 colour bits: 0xFF123456 becomes 0x123456.
      pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, column, row) & 0xFFFFFF));
    }
  }
  XDestroyImage(image);
  return pixels;
}

void XProbe::MoveTo(int x, int y) const {
  // Screen -1 means the one the pointer is on. The flush sends the request without waiting for the
  // server to handle it; Sync does that.
  XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
  XFlush(display_);
}

void XProbe::Button(int button, bool down) const {
  XTestFakeButtonEvent(display_, static_cast<unsigned>(button), down ? True : False, CurrentTime);
  XFlush(display_);
}

void XProbe::Key(const char* keysym_name) const {
  // Only the key is looked up, not its modifiers, so a shifted symbol is sent as its plain key.
  const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym_name));
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  XFlush(display_);
}

void XProbe::Sync() const { XSync(display_, False); }

void XProbe::FocusUnderPointer() const {
  XSetInputFocus(display_, PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(display_, False);
}

namespace {

// The child's side of ReferenceWindow; never returns.
[[noreturn]] void RunReferenceWindow(int root_x, int root_y, int size) {
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the probe
  Display* display = XOpenDisplay(nullptr);
  // _exit skips the exit handlers and stdio buffers copied from the parent by the fork.
  if (display == nullptr) ::_exit(1);
  const int screen = DefaultScreen(display);
  XSetWindowAttributes attributes{};
  // Override-redirect keeps a window manager from moving or framing the window, so it stays at the
  // root position the parent reads.
  attributes.override_redirect = True;
  attributes.event_mask = ButtonPressMask | ExposureMask;
  const Window window =
      XCreateWindow(display, RootWindow(display, screen), root_x, root_y,
                    static_cast<unsigned>(size), static_cast<unsigned>(size), 0, CopyFromParent,
                    InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
  GC gc = XCreateGC(display, window, 0, nullptr);
  XMapWindow(display, window);
  const unsigned long colours[2] = {WhitePixel(display, screen), BlackPixel(display, screen)};
  int shown = 0;
  while (true) {
    XEvent event;
    XNextEvent(display, &event);
    // Only a press flips the index; an Expose repaints the current colour. The first Expose
    // therefore paints white, which the parent waits for.
    if (event.type == ButtonPress) shown ^= 1;
    if (event.type != ButtonPress && event.type != Expose) continue;
    XSetForeground(display, gc, colours[shown]);
    XFillRectangle(display, window, gc, 0, 0, static_cast<unsigned>(size),
                   static_cast<unsigned>(size));
    XFlush(display);
  }
}

// The same window from a plain SDL program; never returns.
[[noreturn]] void RunSdlReferenceWindow(int root_x, int root_y, int size, bool texture) {
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The surroundings the editor gives SDL: no bus, the C locale, SDL's own
  // shared-memory framebuffer rather than one emulated through OpenGL.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  ::setenv("LC_ALL", "C", 1);
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGTERM ends it
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
  // Without this, SDL may swallow a click that also gives the window focus, and the colour
  // wouldn't flip.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) ::_exit(1);
  // A tooltip's window is override-redirect, as the bare window is: it never
  // takes the keyboard from the editor.
  SDL_Window* window =
      SDL_CreateWindow("reference", root_x, root_y, size, size,
                       SDL_WINDOW_BORDERLESS | SDL_WINDOW_TOOLTIP | SDL_WINDOW_SKIP_TASKBAR);
  if (window == nullptr) ::_exit(1);
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* picture = nullptr;
  if (texture) {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    picture = renderer == nullptr ? nullptr
                                  : SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                      SDL_TEXTUREACCESS_STREAMING, size, size);
    if (picture == nullptr) ::_exit(1);
  }
  const Uint32 colours[2] = {0xFFFFFF, 0x000000};
  int shown = 0;
  auto draw = [&] {
    if (texture) {
      void* pixels = nullptr;
      int pitch = 0;
      if (SDL_LockTexture(picture, nullptr, &pixels, &pitch) != 0) return;
      for (int y = 0; y < size; ++y) {
        // The pitch is in bytes and may exceed size * 4, so the row is found by byte offset before
        // the cast.
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + y * pitch);
        for (int x = 0; x < size; ++x) row[x] = 0xFF000000u | colours[shown];
      }
      SDL_UnlockTexture(picture);
      SDL_RenderCopy(renderer, picture, nullptr, nullptr);
      SDL_RenderPresent(renderer);
      return;
    }
    // Asked for at each draw, since SDL may replace the surface when the window changes.
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) return;
    SDL_FillRect(
        surface, nullptr,
        SDL_MapRGB(surface->format, static_cast<Uint8>(colours[shown] >> 16),
                   static_cast<Uint8>(colours[shown] >> 8), static_cast<Uint8>(colours[shown])));
    SDL_UpdateWindowSurface(window);
  };
  draw();
  while (true) {
    SDL_Event event;
    if (SDL_WaitEvent(&event) == 0) continue;
    if (event.type == SDL_QUIT) ::_exit(0);
    if (event.type == SDL_MOUSEBUTTONDOWN) shown ^= 1;
    if (event.type == SDL_MOUSEBUTTONDOWN ||
        (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)) {
      draw();
    }
  }
}

}  // namespace

ReferenceWindow::ReferenceWindow(const XProbe& x, int root_x, int root_y, int size, int cpu,
                                 Kind kind) {
  // The child's branch never returns from the window functions, so it never runs the destructors
  // of the probe it was copied with.
  pid_ = ::fork();
  if (pid_ == 0) {
    // Pinned before any window code runs, so threads SDL starts later inherit the same CPU.
    if (cpu >= 0) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      ::sched_setaffinity(0, sizeof one, &one);
    }
    if (kind == Kind::BareX) RunReferenceWindow(root_x, root_y, size);
    RunSdlReferenceWindow(root_x, root_y, size, kind == Kind::SdlTexture);
  }
  if (pid_ < 0) return;
  // Shown when its middle reads back white.
  for (int i = 0; i < 500 && !shown_; ++i) {
    const std::vector<std::uint32_t> pixel = x.Grab(root_x + size / 2, root_y + size / 2, 1, 1);
    shown_ = !pixel.empty() && pixel[0] == 0xFFFFFF;
    // 500 tries with 2 ms sleeps give the child at least about a second before ok() stays false.
    if (!shown_) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (kind != Kind::BareX) x.FocusUnderPointer();
}

ReferenceWindow::~ReferenceWindow() {
  // After a failed fork pid_ is -1, and kill(-1) would signal every process the user may signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // Waiting reaps the child, so no zombie is left and it has ended before the destructor returns.
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

}  // namespace brixo::bench
