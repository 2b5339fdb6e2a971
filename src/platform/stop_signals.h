// The requests to end a window run that come from outside the window: on
// POSIX SIGTERM, SIGINT and SIGHUP (stop_signals.cpp); on Windows Ctrl+C,
// Ctrl+Break, the console closing, logoff and shutdown
// (stop_signals_windows.cpp). Each ends the run as the window's close does,
// never in the middle of a save.
#pragma once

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

  // Sleeps until `fd` is readable, a request comes or `timeout_ms` pass
  // (-1: no limit). false where the system has no such wait (the caller
  // then waits on SDL's queue in slices and checks Requested between them).
  bool WaitReadable(int fd, int timeout_ms);

 private:
  int wake_fd_ = -1;  // readable once a request has come (POSIX)
};

}  // namespace brixo::platform
