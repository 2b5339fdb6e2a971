// The requests to end a window run that come from outside the window: on
// POSIX SIGTERM, SIGINT and SIGHUP (stop_signals.cpp); on Windows Ctrl+C,
// Ctrl+Break, the console closing, logoff and shutdown
// (stop_signals_windows.cpp). Each ends the run as the window's close does,
// never in the middle of a save.
#pragma once

#include <functional>
#include <thread>

namespace brixo::platform {

class StopSignals {
 public:
  // Takes the requests for as long as the object lives; the system's own
  // handling comes back when it goes.
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Whether a request has come.
  static bool Requested();

 private:
  friend class StopWaker;
  int wake_fd_ = -1;  // readable once a request has come (POSIX)
};

// Calls `wake` once, on a thread of its own, when a request comes, for as
// long as it lives: for a caller that sleeps in a wait a request does not
// end (SDL's event wait goes on waiting after a signal has interrupted it,
// since no event came), so that waking it is left to an event pushed
// meanwhile. `wake` must be safe to call from another thread.
class StopWaker {
 public:
  StopWaker(const StopSignals& signals, std::function<void()> wake);
  ~StopWaker();
  StopWaker(const StopWaker&) = delete;
  StopWaker& operator=(const StopWaker&) = delete;

  // Whether it watches for the request (false where the system refused
  // what it needs to).
  bool watching() const { return thread_.joinable(); }

 private:
#if defined(_WIN32)
  void* quit_event_ = nullptr;  // set once the waker is to end
#else
  int quit_fd_ = -1;  // readable once the waker is to end
#endif
  std::thread thread_;
};

}  // namespace brixo::platform
