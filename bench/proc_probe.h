// Starting the editor as a child process and reading what the kernel knows
// about it (CPU time, resident memory) from /proc.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace brixo::bench {

// A started process: ended with SIGKILL and reaped by the destructor when it
// is still running.
class Child {
 public:
  // Starts `argv` in directory `dir`, input and output on /dev/null, with
  // `env` added to this process's environment, on CPU `cpu` alone (-1:
  // where this process may run). It gets a state folder of its own
  // (XDG_STATE_HOME, removed with it), so that no recovery file of an earlier
  // run is offered. pid() is -1 on a failure.
  Child(const std::vector<std::string>& argv, const std::string& dir,
        const std::vector<std::string>& env = {}, int cpu = -1);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  std::chrono::steady_clock::time_point started() const { return started_; }

  // Waits for the exit until the deadline; returns the wait status, or
  // nothing when the process is still running.
  std::optional<int> WaitExit(std::chrono::steady_clock::time_point deadline);
  // The time the exit was seen (valid after WaitExit returned a status).
  std::chrono::steady_clock::time_point ended() const { return ended_; }

  // User plus system CPU time in clock ticks (utime + stime of /proc/PID/stat).
  long CpuTicks() const;
  // A field of /proc/PID/status in kB (VmHWM, VmRSS, RssShmem, ...), -1 if absent.
  long StatusKb(const std::string& field) const;
  // Bytes the process has handed to write calls so far (wchar of
  // /proc/PID/io: to the X server, in a window session), -1 if unknown.
  long WrittenBytes() const;

 private:
  // The number after "field:" in /proc/PID/`file`, -1 if absent.
  long ProcField(const std::string& file, const std::string& field) const;

  std::string state_dir_;  // the child's XDG_STATE_HOME
  pid_t pid_ = -1;
  int pidfd_ = -1;
  bool reaped_ = false;
  std::chrono::steady_clock::time_point started_{};
  std::chrono::steady_clock::time_point ended_{};
};

// The median of a list of values (0 for none).
double Median(std::vector<double> values);

// The value a fraction q (0..1) of the way up the sorted list, the nearest
// one taken (0 for none).
double Quantile(std::vector<double> values, double q);

// "middle half A to B": the list's middle half, so that a reader sees how far a
// single run's median can be trusted.
std::string MiddleHalf(const std::vector<double>& ms);

}  // namespace brixo::bench
