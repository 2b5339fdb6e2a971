/*
 * Runs X11 window tests against a private Xvfb server, with openbox on top when asked. A session
 * forks the server, learns its display number through a pipe, and sets its display name only once
 * everything it started has answered. Clients then open their own connection to that display to
 * find windows, capture pixels, inject input and read properties. Most waiting is done by polling
 * against a deadline, so a timeout comes back as an ordinary return value. Requests that change
 * something end in XSync, so the server has handled them by the time the call returns.
 */
#include "window/x_session.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

namespace brixo::test {

namespace {

using std::chrono::milliseconds;

// A window that went away between an event and a query must not end the test.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

void Sleep(int ms) { std::this_thread::sleep_for(milliseconds(ms)); }

// Opens `path` for the child's output on descriptor `fd` (/dev/null when empty).
void Redirect(const std::string& path, int fd) {
  // The path is opened close-on-exec, but dup2 clears that flag on the copy, so the program
  // started later inherits only descriptor `fd`.
  const int file = ::open(path.empty() ? "/dev/null" : path.c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file >= 0) ::dup2(file, fd);
}

}  // namespace

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::string& dir, const std::string& out_path, const std::string& err_path) {
  pid_ = ::fork();
  // The parent leaves here, and so does a failed fork: pid_ is then -1, and Wait and Stop return
  // at once.
  if (pid_ != 0) return;
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
  ::setpgid(0, 0);
  // Exit code 126 marks a directory that could not be entered, 127 a program that could not be
  // executed.
  if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(126);
  // Runs after chdir, so relative output paths are resolved inside `dir`.
  Redirect(out_path, 1);
  Redirect(err_path, 2);
  const int in = ::open("/dev/null", O_RDONLY);
  if (in >= 0) ::dup2(in, 0);
  // An entry with '=' sets a variable, one without removes it. The split is at the first '=', so
  // "A=b=c" gives A the value "b=c".
  for (const std::string& assignment : env) {
    const std::size_t eq = assignment.find('=');
    if (eq == std::string::npos) {
      ::unsetenv(assignment.c_str());
    } else {
      ::setenv(assignment.substr(0, eq).c_str(), assignment.substr(eq + 1).c_str(), 1);
    }
  }
  // execvp needs a null-terminated array of pointers; these point into argv's strings, which stay
  // alive until the new program replaces this process.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

Child::~Child() { Stop(); }

// The source is left with pid -1, so its destructor does not stop the child that now belongs here.
Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), status_(std::exchange(other.status_, -1)) {}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    // The child held so far is ended before its pid is overwritten; this can block for as long as
    // Stop does.
    Stop();
    pid_ = std::exchange(other.pid_, -1);
    status_ = std::exchange(other.status_, -1);
  }
  return *this;
}

// Polls for the exit without blocking in waitpid. A finished child yields its exit code, or 128
// plus the signal number, so SIGKILL (9) gives 137; the result is kept for later calls. A timeout
// returns -1 and leaves pid_ set, so the call can be repeated. Even a zero timeout checks once.
int Child::Wait(milliseconds timeout) {
  if (pid_ <= 0) return status_;
  const auto deadline = Clock::now() + timeout;
  while (true) {
    int status = 0;
    const int got = ::waitpid(pid_, &status, WNOHANG);
    if (got == pid_) {
      // Once reaped, the pid may be reused by the system, so it is forgotten and Stop cannot
      // signal a stranger.
      pid_ = -1;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    if (Clock::now() >= deadline) return -1;
    Sleep(5);
  }
}

// Asks politely with SIGTERM, then forces the end after three seconds. The second Wait is still
// needed after SIGKILL, because it reaps the process.
void Child::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  if (Wait(milliseconds(3000)) == -1 && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    Wait(milliseconds(3000));
  }
}

// On failure error_ is set and the constructor returns before display_ is assigned.
XSession::XSession(bool window_manager, int width, int height) {
  int fds[2];
  if (::pipe(fds) != 0) {
    error_ = "pipe";
    return;
  }
  // Xvfb writes the display number it chose to the descriptor, once ready.
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::close(fds[0]);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    // pipe() sets no close-on-exec flag, so the write end keeps its number across exec and can be
    // passed as an argument.
    const std::string fd = std::to_string(fds[1]);
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
             "tcp", "-noreset", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  server_ = Child::Adopt(pid);  // ended with the session
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  const auto deadline = Clock::now() + milliseconds(15000);
  // Collects digits up to the newline, so "99\n" gives "99". The short poll lets the deadline be
  // checked. Because the parent closed its write end, an Xvfb that exits early causes end of file,
  // and the loop stops without using up the 15 seconds.
  while (Clock::now() < deadline) {
    if (::poll(&p, 1, 200) <= 0) continue;
    char c = 0;
    if (::read(fds[0], &c, 1) != 1) break;
    if (c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  if (number.empty()) {
    error_ = "Xvfb did not start (is it installed? tools/setup.sh --with-window-tools)";
    return;
  }
  const std::string display = ":" + number;
  if (window_manager) {
    manager_ = Child({"openbox", "--sm-disable"}, {"DISPLAY=" + display, "HOME=/nonexistent"});
    // Ready once it frames a new window: it names itself on the root window
    // a little before it manages windows.
    XClient client(display);
    if (!client.ok() || !client.WaitUntilManaging(milliseconds(15000))) {
      error_ = "openbox did not start";
      return;
    }
  }
  display_ = display;
}

XClient::XClient(const std::string& display) {
  display_ = XOpenDisplay(display.c_str());
  if (display_ == nullptr) return;
  // The handler applies to the whole process, not just this connection. Xlib's default one would
  // exit on the first protocol error.
  XSetErrorHandler(IgnoreErrors);
  root_ = DefaultRootWindow(display_);
}

XClient::~XClient() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

void XClient::Sync() { XSync(display_, False); }

// Maps a small probe window and waits until its topmost ancestor below the root is no longer
// itself, meaning a manager has put a frame around it. The probe is destroyed whether or not that
// happened.
bool XClient::WaitUntilManaging(milliseconds timeout) {
  const Window probe = XCreateSimpleWindow(display_, root_, 0, 0, 10, 10, 0, 0, 0);
  XMapWindow(display_, probe);
  XSync(display_, False);
  const auto deadline = Clock::now() + timeout;
  bool framed = false;
  while (!framed && Clock::now() < deadline) {
    framed = FrameOf(probe) != probe;
    if (!framed) Sleep(10);
  }
  XDestroyWindow(display_, probe);
  XSync(display_, False);
  return framed;
}

// Searches the whole window tree again and again until a window both matches and is viewable. A
// timeout of zero or less returns nothing without searching.
template <typename Match>
std::optional<unsigned long> XClient::WaitFor(Match match, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    // Depth-first over the tree: under a window manager the client window
    // sits inside its frame.
    std::vector<Window> pending{root_};
    while (!pending.empty()) {
      const Window w = pending.back();
      pending.pop_back();
      Window root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      // The window may have vanished since its parent was queried; the search just goes on with
      // the others.
      if (XQueryTree(display_, w, &root, &parent, &children, &count) == 0) continue;
      for (unsigned i = 0; i < count; ++i) pending.push_back(children[i]);
      if (children != nullptr) XFree(children);
      if (w == root_ || !match(w)) continue;
      XWindowAttributes a{};
      // IsViewable also requires every ancestor to be mapped, so a match that is not yet on screen
      // is looked for again in the next round.
      if (XGetWindowAttributes(display_, w, &a) != 0 && a.map_state == IsViewable) return w;
    }
    Sleep(10);
  }
  return std::nullopt;
}

// Works only for programs that publish their process id in _NET_WM_PID; windows without it are
// passed over.
std::optional<unsigned long> XClient::WaitForWindow(int pid, milliseconds timeout) {
  return WaitFor(
      [&](Window w) {
        const std::vector<long> owner = Property32(w, "_NET_WM_PID");
        return !owner.empty() && owner[0] == pid;
      },
      timeout);
}

std::optional<unsigned long> XClient::WaitForClass(const std::string& res_class,
                                                   milliseconds timeout) {
  return WaitFor([&](Window w) { return Class(w).second == res_class; }, timeout);
}

// Returns the window's pixels row by row as 0xRRGGBB-sized 24-bit values. If the attributes or the
// image cannot be had, for instance because the window is gone, the picture stays as
// default-constructed.
Picture XClient::Grab(unsigned long window) {
  Picture picture;
  XWindowAttributes a{};
  if (XGetWindowAttributes(display_, window, &a) == 0) return picture;
  XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(a.width),
                            static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  if (image == nullptr) return picture;
  picture.width = a.width;
  picture.height = a.height;
  picture.pixels.resize(static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height));
  // 32-bit pixels in little-endian order can be copied straight from the buffer; other layouts go
  // through the slower XGetPixel.
  const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      std::uint32_t v;
      if (direct) {
        // Rows are stepped by bytes_per_line, since they may be padded. With 400 bytes per line, x
        // = 3 and y = 2 read at offset 812.
        std::memcpy(&v, image->data + y * image->bytes_per_line + x * 4, 4);
      } else {
        v = static_cast<std::uint32_t>(XGetPixel(image, x, y));
      }
      // The top byte is cleared so that unused bits cannot make equal pictures differ: 0xFF102030
      // becomes 0x102030.
      picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width) +
                     static_cast<std::size_t>(x)] = v & 0xFFFFFF;
    }
  }
  XDestroyImage(image);
  return picture;
}

// Captures repeatedly until the picture has stayed the same for `quiet`. Each change restarts that
// period: with a quiet time of 100 ms and a last change seen at 40 ms, it returns at the first
// equal capture from 140 ms on. At the timeout the latest differing capture is returned, so the
// caller cannot tell the two cases apart.
Picture XClient::Settle(unsigned long window, milliseconds quiet, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  Picture last = Grab(window);
  auto same_since = Clock::now();
  while (Clock::now() < deadline) {
    Sleep(15);
    Picture next = Grab(window);
    if (next == last) {
      if (Clock::now() - same_since >= quiet) return next;
    } else {
      last = std::move(next);
      same_since = Clock::now();
    }
  }
  return last;
}

void XClient::MoveTo(unsigned long window, int x, int y) {
  int rx = 0, ry = 0;
  Window child = 0;
  // XTest moves the pointer in root coordinates. For a window whose origin is at (100, 50), the
  // point (5, 7) becomes (105, 57).
  XTranslateCoordinates(display_, window, root_, x, y, &rx, &ry, &child);
  XTestFakeMotionEvent(display_, -1, rx, ry, CurrentTime);
  XSync(display_, False);
}

// Press and release are separate calls, so a drag can be made by calling MoveTo between them.
void XClient::Button(int button, bool down) {
  XTestFakeButtonEvent(display_, static_cast<unsigned>(button), down ? True : False, CurrentTime);
  XSync(display_, False);
}

void XClient::Key(const std::string& keysym_name, milliseconds hold) {
  // "Ctrl+" and "Shift+" before the keysym's name hold those keys around it.
  std::string name = keysym_name;
  bool ctrl = false;
  bool shift = false;
  for (;;) {
    // The prefixes may come in either order: "Ctrl+Shift+a" sets both flags and leaves "a". The
    // size check keeps a bare "Ctrl+" from being reduced to an empty name.
    if (name.rfind("Ctrl+", 0) == 0 && name.size() > 5) {
      ctrl = true;
      name.erase(0, 5);
    } else if (name.rfind("Shift+", 0) == 0 && name.size() > 6) {
      shift = true;
      name.erase(0, 6);
    } else {
      break;
    }
  }
  const KeySym sym = XStringToKeysym(name.c_str());
  const KeyCode code = XKeysymToKeycode(display_, sym);
  // A one-character name gets Shift by itself when it is upper case or is not what its key gives
  // unshifted, so "A" needs no prefix. Longer names such as "exclam" get Shift only from the
  // prefix.
  shift = shift || (name.size() == 1 && (std::isupper(static_cast<unsigned char>(name[0])) ||
                                         XkbKeycodeToKeysym(display_, code, 0, 0) != sym));
  const KeyCode shift_code = XKeysymToKeycode(display_, XK_Shift_L);
  const KeyCode ctrl_code = XKeysymToKeycode(display_, XK_Control_L);
  // Modifiers go down before the key and come up after it, so the key's own events carry them.
  if (ctrl) XTestFakeKeyEvent(display_, ctrl_code, True, CurrentTime);
  if (shift) XTestFakeKeyEvent(display_, shift_code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  if (hold.count() > 0) {
    // Without this the press could sit in Xlib's output buffer during the sleep, and the server
    // would see hardly any hold.
    XSync(display_, False);
    std::this_thread::sleep_for(hold);
  }
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(display_, shift_code, False, CurrentTime);
  if (ctrl) XTestFakeKeyEvent(display_, ctrl_code, False, CurrentTime);
  XSync(display_, False);
}

// Sends the WM_DELETE_WINDOW message that a window manager sends for its close button. The program
// decides what to do with it; nothing is destroyed here.
void XClient::RequestClose(unsigned long window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  XSync(display_, False);
}

// Under a window manager this is a request that the manager may alter or apply later; XSync waits
// for the server, not for the manager.
void XClient::Resize(unsigned long window, int width, int height) {
  XResizeWindow(display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(display_, False);
}

// Sends a made-up ConfigureNotify with the given size while the real window keeps its own. The
// position is the current one in root coordinates, as synthetic configure events are expected to
// carry.
void XClient::TellSize(unsigned long window, int width, int height) {
  const Geometry g = GeometryOf(window);
  XEvent event{};
  event.xconfigure.type = ConfigureNotify;
  event.xconfigure.event = window;
  event.xconfigure.window = window;
  event.xconfigure.x = g.x;
  event.xconfigure.y = g.y;
  event.xconfigure.width = width;
  event.xconfigure.height = height;
  XSendEvent(display_, window, False, StructureNotifyMask, &event);
  XSync(display_, False);
}

// The server refuses focus for a window that is not viewable, and the error handler swallows that
// error, so map the window first.
void XClient::Focus(unsigned long window) {
  XSetInputFocus(display_, window, RevertToParent, CurrentTime);
  XSync(display_, False);
}

void XClient::Move(unsigned long window, int x, int y) {
  XMoveWindow(display_, window, x, y);
  XSync(display_, False);
}

// Xlib only sends a message to the root window for this, so it takes a window manager to act on
// it.
void XClient::Iconify(unsigned long window) {
  XIconifyWindow(display_, window, DefaultScreen(display_));
  XSync(display_, False);
}

XClient::Geometry XClient::GeometryOf(unsigned long window) {
  Geometry g;
  XWindowAttributes a{};
  if (XGetWindowAttributes(display_, window, &a) == 0) return g;
  Window child = 0;
  // The attributes give a position relative to the parent, which may be a frame, so the window's
  // origin is translated to root coordinates instead.
  XTranslateCoordinates(display_, window, root_, 0, 0, &g.x, &g.y, &child);
  g.width = a.width;
  g.height = a.height;
  return g;
}

// Climbs to the ancestor directly below the root. An unframed window yields itself, which is what
// WaitUntilManaging tests for; a failed query yields the last window reached.
unsigned long XClient::FrameOf(unsigned long window) {
  Window w = window;
  while (true) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, w, &root, &parent, &children, &count) == 0) return w;
    if (children != nullptr) XFree(children);
    if (parent == root_ || parent == 0) return w;
    w = parent;
  }
}

// Returns the state number from WM_STATE, such as 1 for normal and 3 for iconic. A missing
// property gives 0, the same as the withdrawn state.
int XClient::WmState(unsigned long window) {
  const Atom state = XInternAtom(display_, "WM_STATE", False);
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  int value = 0;
  if (XGetWindowProperty(display_, window, state, 0, 2, False, state, &type, &format, &items,
                         &after, &data) == Success &&
      data != nullptr) {
    if (items >= 1) value = static_cast<int>(reinterpret_cast<long*>(data)[0]);
    XFree(data);
  }
  return value;
}

// A window without a name and one with an empty name both give an empty string.
std::string XClient::Title(unsigned long window) {
  char* name = nullptr;
  std::string title;
  if (XFetchName(display_, window, &name) != 0 && name != nullptr) {
    title = name;
    XFree(name);
  }
  return title;
}

// Returns the instance name first and the class name second; WaitForClass compares the second.
// Both strings are copied before Xlib's buffers are freed.
std::pair<std::string, std::string> XClient::Class(unsigned long window) {
  XClassHint hint{};
  std::pair<std::string, std::string> result;
  if (XGetClassHint(display_, window, &hint) != 0) {
    if (hint.res_name != nullptr) result.first = hint.res_name;
    if (hint.res_class != nullptr) result.second = hint.res_class;
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
  return result;
}

// Reads a property of any type as long as its items are 32 bits wide. A missing property or
// another width gives an empty vector, so callers must check before indexing.
std::vector<long> XClient::Property32(unsigned long window, const std::string& name) {
  std::vector<long> values;
  const Atom atom = XInternAtom(display_, name.c_str(), False);
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display_, window, atom, 0, 1 << 20, False, AnyPropertyType, &type, &format,
                         &items, &after, &data) == Success &&
      data != nullptr) {
    if (format == 32) {
      // Xlib delivers 32-bit items as an array of long, even where long has 64 bits; reading them
      // as 32-bit integers would go wrong there.
      const long* longs = reinterpret_cast<const long*>(data);
      values.assign(longs, longs + items);
    }
    XFree(data);
  }
  return values;
}

std::pair<int, int> XClient::MinimumSize(unsigned long window) {
  XSizeHints hints{};
  long supplied = 0;
  if (XGetWMNormalHints(display_, window, &hints, &supplied) == 0) return {0, 0};
  // The minimum fields mean something only when this flag is set; otherwise the result is {0, 0},
  // as for a window with no hints.
  if ((hints.flags & PMinSize) == 0) return {0, 0};
  return {hints.min_width, hints.min_height};
}

}  // namespace brixo::test
