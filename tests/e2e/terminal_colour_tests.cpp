// The title line's colour on a terminal: the editor's output on a
// pseudo-terminal, as a shell shows it, under the variables by which users
// turn colours off.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/rig.h"

namespace brixo {
namespace {

// Everything the editor writes to its terminal in a headless run of an
// empty script, with `env` ("NAME=value", or "NAME" to remove it) applied.
std::string TerminalOutput(const std::vector<std::string>& env) {
  const test::TempDir dir;
  dir.Write("empty.txt", "");
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(master, 0);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return "";
  const std::string slave = ::ptsname(master);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int tty = ::open(slave.c_str(), O_RDWR);
    if (tty < 0) ::_exit(126);
    ::dup2(tty, STDOUT_FILENO);
    ::dup2(tty, STDERR_FILENO);
    ::close(tty);
    ::close(master);
    for (const std::string& assignment : env) {
      const std::size_t eq = assignment.find('=');
      if (eq == std::string::npos) {
        ::unsetenv(assignment.c_str());
      } else {
        ::setenv(assignment.substr(0, eq).c_str(), assignment.substr(eq + 1).c_str(), 1);
      }
    }
    ::execl(BRIXO_BINARY, BRIXO_BINARY, "--headless", "--script", "empty.txt", "--machine",
            "disk=10000000000", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::string out;
  char buffer[512];
  for (;;) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the editor has ended and closed the terminal
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  return out;
}

TEST(Terminal, TitleColourUnlessNoColorOrADumbTerminal) {
  const struct {
    std::vector<std::string> env;
    bool coloured;
  } kCases[] = {
      {{"NO_COLOR", "TERM=xterm-256color"}, true},
      {{"NO_COLOR", "TERM"}, true},
      {{"NO_COLOR=", "TERM=xterm"}, true},  // an empty NO_COLOR asks nothing
      {{"NO_COLOR=1", "TERM=xterm"}, false},
      {{"NO_COLOR=0", "TERM=xterm"}, false},  // any value at all
      {{"NO_COLOR", "TERM=dumb"}, false},
      {{"NO_COLOR=1", "TERM=dumb"}, false},
  };
  for (const auto& c : kCases) {
    std::string name;
    for (const std::string& e : c.env) name += e + " ";
    SCOPED_TRACE(name);
    const std::string out = TerminalOutput(c.env);
    EXPECT_NE(out.find("VELDRAKE Brixo 95"), std::string::npos) << out;
    EXPECT_EQ(out.find("\x1b[36m") != std::string::npos, c.coloured) << out;
    if (!c.coloured) {
      EXPECT_EQ(out.find('\x1b'), std::string::npos) << "an escape sequence";
    }
  }
}

}  // namespace
}  // namespace brixo
