#include <windows.h>

#include <atomic>
#include <cstdint>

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

// A program with windows hears of logoff and shutdown through its windows'
// messages, not the console's: SDL hands each message to this hook before
// it handles it, on the thread that pumps the events, which then sees the
// request at once.
void __cdecl OnMessage(void*, void*, unsigned int message, std::uint64_t ending, std::int64_t) {
  if (message == WM_QUERYENDSESSION || (message == WM_ENDSESSION && ending != 0)) {
    g_stop_requested = true;
  }
}

using MessageHook = void(__cdecl*)(void*, void*, unsigned int, std::uint64_t, std::int64_t);
using SetMessageHook = void(__cdecl*)(MessageHook, void*);

// SDL's SDL_SetWindowsMessageHook, from the SDL2.dll the window has loaded.
SetMessageHook SdlMessageHookSetter() {
  const HMODULE sdl = ::GetModuleHandleW(L"SDL2.dll");
  if (sdl == nullptr) return nullptr;
  return reinterpret_cast<SetMessageHook>(
      reinterpret_cast<void*>(::GetProcAddress(sdl, "SDL_SetWindowsMessageHook")));
}

}  // namespace

StopSignals::StopSignals() {
  g_ended = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ::SetConsoleCtrlHandler(OnControl, TRUE);
  if (const SetMessageHook set = SdlMessageHookSetter()) set(OnMessage, nullptr);
}

StopSignals::~StopSignals() {
  if (const SetMessageHook set = SdlMessageHookSetter()) set(nullptr, nullptr);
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
