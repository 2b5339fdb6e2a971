#include <windows.h>

#include <atomic>

#include "platform/stop_signals.h"

namespace brixo::platform {

namespace {

// Set by the console's control handler, which the system runs on a thread
// of its own; the event is set once the run has ended, which the handler
// waits for when the system ends the process on its return (the console
// closed, logoff, shutdown). The handler can reach nothing but
// process-wide state, so these are the backend's only global state.
std::atomic<bool> g_stop_requested{false};
std::atomic<HANDLE> g_ended{nullptr};
// How long a closing console, logoff or shutdown waits for the run to end
// (the system allows about five seconds).
constexpr DWORD kEndWaitMilliseconds = 4500;

BOOL WINAPI OnControl(DWORD event) {
  g_stop_requested = true;
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    if (const HANDLE ended = g_ended.load()) ::WaitForSingleObject(ended, kEndWaitMilliseconds);
  }
  return TRUE;
}

}  // namespace

StopSignals::StopSignals() {
  g_ended = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ::SetConsoleCtrlHandler(OnControl, TRUE);
}

StopSignals::~StopSignals() {
  ::SetConsoleCtrlHandler(OnControl, FALSE);
  if (const HANDLE ended = g_ended.exchange(nullptr)) {
    ::SetEvent(ended);
    ::CloseHandle(ended);
  }
}

bool StopSignals::Requested() { return g_stop_requested; }

// Windows has no X connection to wait on: the caller waits on SDL's queue.
bool StopSignals::WaitReadable(int, int) { return false; }

}  // namespace brixo::platform
