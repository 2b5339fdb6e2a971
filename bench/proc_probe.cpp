/*
 * Starts a program with fork and execve, times its life and reads its /proc entries. The
 * constructor builds the argument and environment arrays, stamps the start, forks, and then opens
 * a pidfd for WaitExit to sleep on. WaitExit reaps a child that has ended and stamps the end time;
 * the destructor kills and reaps one that WaitExit has not seen end. The /proc readers need a
 * child that is not yet reaped, since its entry goes away with the reaping. The list statistics at
 * the end all rest on Quantile.
 */
#include "proc_probe.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "table.h"

extern char** environ;

namespace brixo::bench {

namespace {

using Clock = std::chrono::steady_clock;

// A descriptor that becomes readable when the process ends (Linux 5.3 on),
// or -1 where the kernel has none; the wait then polls.
int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

}  // namespace

Child::Child(const std::vector<std::string>& argv, const std::string& dir,
             const std::vector<std::string>& env, int cpu) {
  // Everything the child needs is prepared before the fork: after it only
  // async-signal-safe calls may run.
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) env_strings.emplace_back(*e);
  std::string state = "/tmp/brixo-bench-state-XXXXXX";
  if (::mkdtemp(state.data()) != nullptr) state_dir_ = state;
  std::vector<std::string> extras{"XDG_STATE_HOME=" + state_dir_};
  extras.insert(extras.end(), env.begin(), env.end());
  for (const std::string& extra : extras) {
    // The key keeps its "=", so that FOO=1 replaces FOO=0 but leaves FOOBAR=0 alone. A later entry
    // wins over an earlier one with the same key.
    const std::string key = extra.substr(0, extra.find('=') + 1);
    std::erase_if(env_strings, [&](const std::string& s) { return s.rfind(key, 0) == 0; });
    env_strings.push_back(extra);
  }
  // Both arrays point into the strings of argv and env_strings, so neither list may change between
  // here and execve.
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env_strings) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  // Stamped before the fork, so that the cost of fork and exec counts as part of the start.
  started_ = Clock::now();
  cpu_set_t one;
  CPU_ZERO(&one);
  if (cpu >= 0) CPU_SET(cpu, &one);
  pid_ = ::fork();
  if (pid_ == 0) {
    if (cpu >= 0) ::sched_setaffinity(0, sizeof one, &one);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    // _exit skips the exit handlers and the stdio buffers copied from the parent, which could
    // otherwise be written out twice. Status 126 means the folder could not be entered, 127 that
    // execve failed.
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  if (pid_ > 0) pidfd_ = OpenPidFd(pid_);
}

Child::~Child() {
  // A reaped pid may already belong to another process, so it must not be signalled.
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (pidfd_ >= 0) ::close(pidfd_);
  if (!state_dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(state_dir_, ec);
  }
}

std::optional<int> Child::WaitExit(Clock::time_point deadline) {
  if (pid_ <= 0) return std::nullopt;
  while (true) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      ended_ = Clock::now();
      reaped_ = true;
      return status;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Tested after waitpid, so even a deadline already past gets one look at the child. Less than
    // a millisecond left truncates to 0 and ends the wait.
    if (left.count() <= 0) return std::nullopt;
    if (pidfd_ >= 0) {
      pollfd p{pidfd_, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(left.count()));
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }
}

long Child::CpuTicks() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name may hold blanks; the fields after it are counted from
  // its closing parenthesis: state is field 3, utime 14, stime 15.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  // Skips the parenthesis and the blank after it, so that the first word read is field 3.
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14) utime = std::atol(field.c_str());
    if (number == 15) stime = std::atol(field.c_str());
  }
  return utime + stime;
}

long Child::ProcField(const std::string& file, const std::string& field) const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/" + file);
  std::string line;
  while (std::getline(in, line)) {
    // The colon keeps a name from matching a longer one that starts the same; atol then skips the
    // blanks and stops at the unit.
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  }
  return -1;
}

long Child::StatusKb(const std::string& field) const { return ProcField("status", field); }

long Child::WrittenBytes() const { return ProcField("io", "wchar"); }

// Half way up is element size / 2 for every size, the upper of the two
// middle ones for an even count.
double Median(std::vector<double> values) { return Quantile(std::move(values), 0.5); }

double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  const double at = std::clamp(q, 0.0, 1.0) * static_cast<double>(values.size() - 1);
  // Adding 0.5 before the cut rounds to the nearest rank: for 4 values and q = 0.25, at is 0.75
  // and index 1 is taken. nth_element puts just that value in its sorted place, without a full
  // sort.
  const auto nth = values.begin() + static_cast<std::ptrdiff_t>(at + 0.5);
  std::nth_element(values.begin(), nth, values.end());
  return *nth;
}

std::string MiddleHalf(const std::vector<double>& ms) {
  return "middle half " + FormatMs(Quantile(ms, 0.25)) + " to " + FormatMs(Quantile(ms, 0.75));
}

}  // namespace brixo::bench
