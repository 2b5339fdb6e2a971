// Runs the editor as a child process with a bound on its time and, when
// asked, a file size limit or a read-only view of its directory. Safe to
// call from several threads at once: nothing here changes the test
// process's current directory or limits.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace brixo::test {

// How to run one child.
struct ChildOptions {
  std::string dir;                // the child's current directory
  std::vector<std::string> args;  // after the program's name
  double timeout_seconds = 60;
  // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored so that a write past it
  // fails with EFBIG instead of ending the process.
  std::optional<unsigned long long> file_size_limit;
  // The directory is bind-mounted read-only over itself in a mount
  // namespace of the child's own (see ReadOnlyDirAvailable).
  bool read_only_dir = false;
  // Runs brixo_faulty, the editor with the test build's file faults
  // (killwrite, vanish, rodir in its --machine list), instead of brixo.
  bool fault_hooks = false;
  // Environment entries ("NAME=value") set for the child over the test's.
  std::vector<std::string> env;
  // Runs the child as this user (and the user's group) instead of the
  // test's; the test must run as the superuser.
  std::optional<unsigned> user;
  // How the child's stdout is left: a file the test reads, closed, or a
  // pipe whose reader has already gone.
  enum class Stdout { kFile, kClosed, kBrokenPipe } stdout_kind = Stdout::kFile;
};

// How a child ended, and what it printed.
struct ChildResult {
  bool exited = false;  // ended by exit, with `status`
  int status = -1;
  int signal = 0;             // ended by this signal (0: not by a signal)
  bool timed_out = false;     // killed after the timeout
  bool no_read_only = false;  // the read-only view could not be made
  std::string out;
  std::string err;
  // The child's peak resident memory and its time from start to end, for
  // the figures of tools/reliability_report.sh (never checked here).
  long peak_kb = 0;
  double seconds = 0;

  // A one-line account for a failure message.
  std::string Describe() const;
};

// The user id and group id of the account `name` (the test runs another
// user's editor as it); nothing when there is no such account.
struct Account {
  unsigned uid = 0;
  unsigned gid = 0;
};
std::optional<Account> FindAccount(const std::string& name);

// Runs brixo (or brixo_faulty) of this build with `options`.
ChildResult RunChild(const ChildOptions& options);

// Whether a child can get a truly read-only view of a directory here (a
// mount namespace and a read-only bind mount, tried once per process).
bool ReadOnlyDirAvailable();

// The lines of `text`, without their line ends.
std::vector<std::string> Lines(const std::string& text);

}  // namespace brixo::test
