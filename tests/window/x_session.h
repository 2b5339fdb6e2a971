// A private X server for one test (Xvfb on a display number it picks
// itself), optionally with a window manager, and a client that drives and
// reads back the editor's window: XTest pointer and key events, close
// requests, resizes, window properties and the window's pixels.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace brixo::test {

using Clock = std::chrono::steady_clock;

// A child process, ended with SIGTERM (then SIGKILL) when this goes away.
class Child {
 public:
  Child() = default;
  // Starts argv[0] with `env` added to this process's environment, in
  // `dir` (empty: here), its output into the files out_path and err_path
  // (empty: /dev/null).
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
        const std::string& dir = "", const std::string& out_path = "",
        const std::string& err_path = "");
  ~Child();
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;

  // Takes charge of a child this process started itself.
  static Child Adopt(int pid) {
    Child child;
    child.pid_ = pid;
    return child;
  }

  int pid() const { return pid_; }
  // Waits up to `timeout` for the child to end; its exit status, -1 when it
  // is still running, 128 + n when signal n ended it.
  int Wait(std::chrono::milliseconds timeout);
  void Stop();

 private:
  int pid_ = -1;
  int status_ = -1;
};

// Xvfb on a free display, plus openbox when asked.
class XSession {
 public:
  explicit XSession(bool window_manager = false, int width = 1400, int height = 1100);
  bool ok() const { return !display_.empty(); }
  const std::string& display() const { return display_; }  // ":N"
  // Why the session could not start.
  const std::string& error() const { return error_; }

 private:
  Child server_;
  Child manager_;
  std::string display_;
  std::string error_;
};

// 0xRRGGBB pixels of a window, row by row.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  bool operator==(const Picture&) const = default;
};

// An X client on the session's display.
class XClient {
 public:
  explicit XClient(const std::string& display);
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;
  bool ok() const { return display_ != nullptr; }

  // The mapped client window of process `pid` (_NET_WM_PID), waited for.
  std::optional<unsigned long> WaitForWindow(int pid, std::chrono::milliseconds timeout);
  // The mapped window of WM_CLASS res_class `res_class`, waited for.
  std::optional<unsigned long> WaitForClass(const std::string& res_class,
                                            std::chrono::milliseconds timeout);
  // The window's pixels as the server holds them.
  Picture Grab(unsigned long window);
  // Grabs until the picture has stayed the same for `quiet`; the last one.
  Picture Settle(unsigned long window,
                 std::chrono::milliseconds quiet = std::chrono::milliseconds(90),
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(8000));

  // Input through XTest, at window coordinates of `window`.
  void MoveTo(unsigned long window, int x, int y);
  void Button(int button, bool down);
  // A key by keysym name ("Escape", "a"); uppercase letters go with Shift,
  // and "Ctrl+" or "Shift+" before the name holds that key too ("Ctrl+z").
  // The key stays down for `hold`, as a finger keeps it (none: at once).
  void Key(const std::string& keysym_name,
           std::chrono::milliseconds hold = std::chrono::milliseconds(0));
  // What a window manager sends for its close button (WM_DELETE_WINDOW).
  void RequestClose(unsigned long window);
  void Resize(unsigned long window, int width, int height);
  // What a window manager sends to tell a client its geometry (a synthetic
  // ConfigureNotify), here claiming width x height whatever the real size.
  void TellSize(unsigned long window, int width, int height);
  // Gives `window` the keyboard.
  void Focus(unsigned long window);
  // Moves a top-level window to (x, y) of the screen (without a window manager).
  void Move(unsigned long window, int x, int y);
  void Iconify(unsigned long window);

  struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
  };
  Geometry GeometryOf(unsigned long window);
  // The window manager's frame around `window` (the window itself without one).
  unsigned long FrameOf(unsigned long window);
  // WM_STATE: 1 normal, 3 iconic, 0 none.
  int WmState(unsigned long window);
  std::string Title(unsigned long window);
  std::pair<std::string, std::string> Class(unsigned long window);
  // A property of 32-bit items (CARDINAL, WINDOW, ATOM) as longs; empty when unset.
  std::vector<long> Property32(unsigned long window, const std::string& name);
  // The minimum size in WM_NORMAL_HINTS, {0, 0} when none is set.
  std::pair<int, int> MinimumSize(unsigned long window);
  unsigned long root() const { return root_; }
  // Maps a small window of this client's and waits until a window manager
  // frames it (it then manages new windows), then destroys it.
  bool WaitUntilManaging(std::chrono::milliseconds timeout);
  void Sync();

 private:
  // The first mapped window in the tree for which `match` holds, waited for.
  template <typename Match>
  std::optional<unsigned long> WaitFor(Match match, std::chrono::milliseconds timeout);

  ::_XDisplay* display_ = nullptr;
  unsigned long root_ = 0;
};

}  // namespace brixo::test
