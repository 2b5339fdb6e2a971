#include "platform/stop_signals.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <utility>

namespace brixo::platform {

namespace {

// Set by SIGTERM, SIGINT and SIGHUP, which also write to the wake-up
// descriptor (an eventfd, -1 while no window is open) so that a sleeping
// wait returns. A signal handler can reach nothing but process-wide
// variables, so these are the backend's only global state.
volatile std::sig_atomic_t g_stop_requested = 0;
volatile std::sig_atomic_t g_wake_fd = -1;
struct sigaction g_old_int {};
struct sigaction g_old_term {};
struct sigaction g_old_hup {};

extern "C" void OnStopSignal(int) {
  g_stop_requested = 1;
  const int fd = g_wake_fd;
  if (fd >= 0) {
    const std::uint64_t one = 1;
    const int saved = errno;  // a handler must leave errno as it found it
    [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
    errno = saved;
  }
}

}  // namespace

StopSignals::StopSignals() {
  wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  g_wake_fd = wake_fd_;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked wait returns early
  sigaction(SIGINT, &action, &g_old_int);
  sigaction(SIGTERM, &action, &g_old_term);
  // A closed terminal ends the run as SIGTERM does, never in the middle of a save.
  sigaction(SIGHUP, &action, &g_old_hup);
}

StopSignals::~StopSignals() {
  sigaction(SIGINT, &g_old_int, nullptr);
  sigaction(SIGTERM, &g_old_term, nullptr);
  sigaction(SIGHUP, &g_old_hup, nullptr);
  g_wake_fd = -1;
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

bool StopSignals::Requested() { return g_stop_requested != 0; }

StopWaker::StopWaker(const StopSignals& signals, std::function<void()> wake)
    : quit_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  const int wake_fd = signals.wake_fd_;
  if (wake_fd < 0 || quit_fd_ < 0) return;
  thread_ = std::thread([wake_fd, quit_fd = quit_fd_, wake = std::move(wake)] {
    // The request's descriptor is only watched here, never read, so that a
    // wait of the caller's own on it sees it as well.
    pollfd fds[2] = {{wake_fd, POLLIN, 0}, {quit_fd, POLLIN, 0}};
    while (!StopSignals::Requested()) {
      if (::poll(fds, 2, -1) > 0 && (fds[1].revents & POLLIN) != 0) return;
    }
    wake();
  });
}

StopWaker::~StopWaker() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(quit_fd_, &one, sizeof one);
    thread_.join();
  }
  if (quit_fd_ >= 0) ::close(quit_fd_);
}

}  // namespace brixo::platform
