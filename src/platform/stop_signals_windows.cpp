#include <windows.h>

#include <atomic>
#include <cstdint>
#include <utility>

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
// Set with g_stop_requested, for the wakers (StopWaker) to wait on.
std::atomic<HANDLE> g_requested{nullptr};
// How long a closing console, logoff or shutdown waits for the run to end
// (the system allows about five seconds).
constexpr DWORD kEndWaitMilliseconds = 4500;

// Notes a request and wakes the wakers.
void Request() {
  g_stop_requested = true;
  if (const HANDLE requested = g_requested.load()) ::SetEvent(requested);
}

BOOL WINAPI OnControl(DWORD event) {
  Request();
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
  if (message == WM_QUERYENDSESSION || (message == WM_ENDSESSION && ending != 0)) Request();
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
  g_requested = ::CreateEventW(nullptr, TRUE, g_stop_requested ? TRUE : FALSE, nullptr);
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
  if (const HANDLE requested = g_requested.exchange(nullptr)) ::CloseHandle(requested);
}

bool StopSignals::Requested() { return g_stop_requested; }

// Windows has no X connection to wait on: the caller waits on SDL's queue.

StopWaker::StopWaker(const StopSignals&, std::function<void()> wake)
    : quit_event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  const HANDLE requested = g_requested.load();
  if (requested == nullptr || quit_event_ == nullptr) return;
  thread_ =
      std::thread([requested, quit = static_cast<HANDLE>(quit_event_), wake = std::move(wake)] {
        const HANDLE events[2] = {requested, quit};
        if (::WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0) wake();
      });
}

StopWaker::~StopWaker() {
  if (thread_.joinable()) {
    ::SetEvent(static_cast<HANDLE>(quit_event_));
    thread_.join();
  }
  if (quit_event_ != nullptr) ::CloseHandle(static_cast<HANDLE>(quit_event_));
}

}  // namespace brixo::platform
