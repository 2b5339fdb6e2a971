/*
 * Starts the program in a forked child, watches it until it ends or runs out of time, and hands
 * back its exit state, output and resource figures. Paths, argument lists and id maps are built
 * before the fork, so that the child only makes system calls before it becomes the program. The
 * child reports trouble before that point through two reserved exit statuses, and its stdout and
 * stderr normally go to files in a scratch folder that the parent reads after the wait. The probe
 * for read-only support is itself one such run, with its answer kept for the process.
 */
#include "reliability/child_run.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace brixo::test {
namespace {

// Exit statuses of the child before the program starts.
constexpr int kSetupFailed = 120;
// The parent reads this status as a missing view only when a read-only directory was asked for.
constexpr int kNoReadOnlyView = 121;

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes `text` to a /proc file of the child; async-signal-safe.
bool WriteProcFile(const char* path, const char* text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const auto length = static_cast<ssize_t>(std::strlen(text));
  // The kernel takes an id map in one write, so a short write counts as failure and is not
  // continued.
  const bool ok = ::write(fd, text, static_cast<std::size_t>(length)) == length;
  ::close(fd);
  return ok;
}

// In the child: a mount namespace of its own (a user namespace too when the
// process may not make one alone), where `dir` is bind-mounted read-only
// over itself; proved by a file that cannot be created. Only
// async-signal-safe calls: the parent may run threads.
bool MakeReadOnlyView(const char* dir, const char* probe, const char* uid_map,
                      const char* gid_map) {
  if (::unshare(CLONE_NEWNS) != 0) {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    // Without privilege, the kernel refuses a gid_map until setgroups is denied. The result is not
    // checked here because the gid_map write below fails if this was needed and did not happen.
    WriteProcFile("/proc/self/setgroups", "deny");
    if (!WriteProcFile("/proc/self/uid_map", uid_map)) return false;
    if (!WriteProcFile("/proc/self/gid_map", gid_map)) return false;
  }
  // Nothing mounted here may reach the parent's namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  if (::mount(dir, dir, nullptr, MS_BIND, nullptr) != 0) return false;
  // A bind mount ignores MS_RDONLY when it is first made, so the flag takes a second, remounting
  // call.
  if (::mount(nullptr, dir, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) return false;
  const int fd = ::open(probe, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    ::unlink(probe);
    return false;
  }
  // Only EROFS proves the view: EACCES, for example, would come from the folder's permissions and
  // say nothing about the mount.
  return errno == EROFS;
}

// A scratch folder for one child's output, outside the directory it runs in.
std::string ScratchDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "brixo-child-XXXXXX").string();
  if (::mkdtemp(templ.data()) == nullptr) return "";
  return templ;
}

}  // namespace

std::string ChildResult::Describe() const {
  std::ostringstream s;
  // The timeout comes first because a child killed for it keeps signal 0 and status -1 in the
  // result.
  if (timed_out) {
    s << "timed out";
  } else if (signal != 0) {
    s << "killed by signal " << signal << " (" << strsignal(signal) << ")";
  } else if (no_read_only) {
    s << "no read-only view";
  } else {
    s << "exit status " << status;
  }
  s << "; stderr: " << err.substr(0, 600);
  return s.str();
}

std::optional<Account> FindAccount(const std::string& name) {
  const passwd* entry = ::getpwnam(name.c_str());
  if (entry == nullptr) return std::nullopt;
  return Account{entry->pw_uid, entry->pw_gid};
}

ChildResult RunChild(const ChildOptions& options) {
  ChildResult result;
  std::string binary = options.fault_hooks ? BRIXO_FAULTY_BINARY : BRIXO_BINARY;
  const std::string scratch = ScratchDir();
  if (options.user && *options.user != ::getuid()) {
    // Another user may not reach the build folder (a checkout in a private
    // folder): that run starts a copy in a folder anyone may enter.
    const std::string copy = scratch + "/brixo";
    std::error_code ignored;
    std::filesystem::copy_file(binary, copy, ignored);
    ::chmod(scratch.c_str(), 0755);
    ::chmod(copy.c_str(), 0755);
    binary = copy;
  }
  const std::string out_path = scratch + "/out", err_path = scratch + "/err";
  const std::string probe = options.dir + "/.read-only-probe";
  // Maps id 0 inside the new namespace to the caller's own id, one id long: user 1000 gives "0
  // 1000 1". Read before the fork because getuid no longer returns this id once the child is in an
  // unmapped user namespace.
  const std::string uid_map = "0 " + std::to_string(::getuid()) + " 1";
  const std::string gid_map = "0 " + std::to_string(::getgid()) + " 1";

  // Everything the child needs is prepared before the fork.
  std::vector<std::string> words = {binary};
  words.insert(words.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of `words`, which must stay unchanged until the child has
  // called execve.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // The environment: the test's, with the options' entries over it.
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    // Names are compared up to the '=', so "HOME=/tmp" in the options drops an inherited
    // "HOME=/root" and no name is passed twice.
    for (const std::string& mine : options.env) replaced |= mine.substr(0, mine.find('=')) == name;
    if (!replaced) environment.push_back(entry);
  }
  environment.insert(environment.end(), options.env.begin(), options.env.end());
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::optional<Account> account;
  if (options.user) {
    const passwd* entry = ::getpwuid(*options.user);
    // A user id without an account entry gets the group of the same number.
    account = Account{*options.user, entry != nullptr ? entry->pw_gid : *options.user};
  }
  int broken[2] = {-1, -1};
  if (options.stdout_kind == ChildOptions::Stdout::kBrokenPipe) {
    if (::pipe2(broken, O_CLOEXEC) != 0) {
      result.err = "pipe failed";
      return result;
    }
    ::close(broken[0]);  // no reader, ever
  }

  const pid_t pid = ::fork();
  if (pid < 0) {
    result.err = "fork failed";
    return result;
  }
  if (pid == 0) {
    ::setpgid(0, 0);
    // Opened before the mount, the chdir and the change of user, so none of these affects the
    // output files. The originals close at execve; the copies dup2 makes at 0 to 2 stay open.
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (in < 0 || out < 0 || err < 0) ::_exit(kSetupFailed);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (options.stdout_kind == ChildOptions::Stdout::kClosed) ::close(1);
    if (options.stdout_kind == ChildOptions::Stdout::kBrokenPipe) ::dup2(broken[1], 1);
    if (options.read_only_dir &&
        !MakeReadOnlyView(options.dir.c_str(), probe.c_str(), uid_map.c_str(), gid_map.c_str())) {
      ::_exit(kNoReadOnlyView);
    }
    // Must follow the mount: a current directory taken earlier would still refer to the writable
    // one underneath.
    if (::chdir(options.dir.c_str()) != 0) ::_exit(kSetupFailed);
    if (options.file_size_limit) {
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{};
      ::getrlimit(RLIMIT_FSIZE, &limit);
      // Only the soft limit changes; a value above the hard limit makes setrlimit fail and ends
      // the child with kSetupFailed.
      limit.rlim_cur = static_cast<rlim_t>(*options.file_size_limit);
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(kSetupFailed);
    }
    if (account) {
      // The user id goes last, since giving up the superuser's id also gives up the right to
      // change groups.
      if (::setgroups(0, nullptr) != 0 || ::setgid(account->gid) != 0 ||
          ::setuid(account->uid) != 0) {
        ::_exit(kSetupFailed);
      }
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(kSetupFailed);
  }
  if (broken[1] >= 0) ::close(broken[1]);

  const auto started = std::chrono::steady_clock::now();
  const auto deadline = started + std::chrono::duration<double>(options.timeout_seconds);
  rusage usage{};
  auto pause = std::chrono::microseconds(200);
  int wstatus = 0;
  for (;;) {
    // Polled without blocking so that the deadline can be checked; wait4 also yields the usage of
    // this one child, unmixed with others running in parallel.
    const pid_t done = ::wait4(pid, &wstatus, WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() > deadline) {
      // The kill goes to the child's process group, to reach its descendants too, and then to the
      // child itself in case it has not yet made its group. The waitpid after it reaps the child
      // but fills no usage, so peak_kb stays 0.
      result.timed_out = true;
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &wstatus, 0);
      break;
    }
    std::this_thread::sleep_for(pause);
    // The waits grow 200, 400, 800, 1600, 3200, then 5000 microseconds: short runs are timed
    // closely and long ones cost little polling.
    pause = std::min(pause * 2, std::chrono::microseconds(5000));
  }
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  result.peak_kb = usage.ru_maxrss;
  if (!result.timed_out) {
    if (WIFEXITED(wstatus)) {
      result.exited = true;
      result.status = WEXITSTATUS(wstatus);
      result.no_read_only = options.read_only_dir && result.status == kNoReadOnlyView;
    } else if (WIFSIGNALED(wstatus)) {
      result.signal = WTERMSIG(wstatus);
    }
  }
  result.out = Slurp(out_path);
  result.err = Slurp(err_path);
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
  return result;
}

// Concurrent first callers wait in call_once for the one trial run. Any failure of that run, a
// timeout included, counts as unavailable.
bool ReadOnlyDirAvailable() {
  static std::once_flag once;
  static bool available = false;
  std::call_once(once, [] {
    const std::string dir = ScratchDir();
    ChildOptions options;
    options.dir = dir;
    options.args = {"--version"};
    options.read_only_dir = true;
    options.timeout_seconds = 30;
    const ChildResult r = RunChild(options);
    available = r.exited && r.status == 0;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  });
  return available;
}

// A final line end adds no empty line: "a\nb\n" gives two lines, "a\n\nb" three, and empty text
// none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace brixo::test
