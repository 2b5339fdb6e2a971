// The window backend's start-up, inside this process and as the program,
// on a private X server.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "platform/sdl_host.h"
#include "window/editor_window.h"

namespace brixo::test {
namespace {

std::optional<std::string> Get(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void Put(const char* name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

// The variables the backend changes for the video start-up.
constexpr const char* kTouched[] = {"LC_ALL", "DBUS_SESSION_BUS_ADDRESS", "SDL_VIDEODRIVER"};

TEST(WindowStartUp, LeavesTheEnvironmentAsFound) {
  XSession session;
  if (!session.ok()) GTEST_SKIP() << session.error();
  const std::optional<std::string> display = Get("DISPLAY");
  ::setenv("DISPLAY", session.display().c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
  // Unset, set, and set but empty.
  const std::array<std::optional<std::string>, 3> cases = {
      std::nullopt, std::optional<std::string>("C.UTF-8"), std::optional<std::string>("")};
  for (const auto& value : cases) {
    SCOPED_TRACE(value ? "'" + *value + "'" : "unset");
    std::array<std::optional<std::string>, 3> before;
    for (std::size_t i = 0; i < before.size(); ++i) {
      // SDL_VIDEODRIVER takes only what opens a window: unset or empty.
      const bool driver = std::string(kTouched[i]) == "SDL_VIDEODRIVER";
      Put(kTouched[i], driver && value && !value->empty() ? std::nullopt : value);
      before[i] = Get(kTouched[i]);
    }
    std::string error;
    std::unique_ptr<platform::Host> host = platform::CreateSdlHost({1}, &error);
    ASSERT_NE(host, nullptr) << error;
    for (std::size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(Get(kTouched[i]), before[i]) << kTouched[i];
    }
    host.reset();
  }
  for (const char* name : kTouched) ::unsetenv(name);
  Put("DISPLAY", display);
}

// The program's exit status and its error output with `env`, no display
// server reachable unless the case names one.
struct NoWindowCase {
  const char* name;
  const char* env;
};

const NoWindowCase kNoWindowCases[] = {
    {"empty_driver", "SDL_VIDEODRIVER="},      {"no_display", ""},
    {"dummy_driver", "SDL_VIDEODRIVER=dummy"}, {"offscreen_driver", "SDL_VIDEODRIVER=offscreen"},
    {"display_not_there", "DISPLAY=:999"},
};

TEST(WindowStartUp, NoWindowExitsWithOneAndNamesHeadless) {
  for (const NoWindowCase& c : kNoWindowCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string cmd = "cd '" + dir.path() +
                            "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "
                            "XDG_RUNTIME_DIR='" +
                            dir.path() + "' " + c.env +
                            " timeout 20 '" BRIXO_BINARY "' </dev/null >out.txt 2>err.txt";
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 1);
    const std::string err = dir.Read("err.txt");
    EXPECT_NE(err.find("use --headless --script FILE"), std::string::npos) << err;
    EXPECT_EQ(dir.Read("out.txt"), "");
  }
}

// How often process `pid` has gone to sleep and woken again.
long Wakeups(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  }
  return -1;
}

// On the X11 path the editor is not woken by the pointer moving over other
// windows (SDL's raw XInput2 selection on the root window is removed). SDL's
// public path keeps SDL's selection and wakes on each such motion.
TEST(WindowStartUp, PointerElsewhereDoesNotWakeTheEditor) {
  if (const char* path = std::getenv("BRIXO_X11"); path != nullptr && std::string(path) == "off") {
    GTEST_SKIP() << "SDL's public path";
  }
  XSession session;
  if (!session.ok()) GTEST_SKIP() << session.error();
  EditorWindow editor(session, 1);
  ASSERT_TRUE(editor.ok());
  XClient& x = editor.x();
  x.MoveTo(x.root(), 10, 10);
  editor.Settled();
  const long before = Wakeups(editor.pid());
  constexpr int kMotions = 200;
  for (int i = 0; i < kMotions; ++i) x.MoveTo(x.root(), 10 + i % 100, 10 + i / 100);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const long woken = Wakeups(editor.pid()) - before;
  EXPECT_LT(woken, kMotions / 10) << woken << " wake-ups for " << kMotions << " motions";
}

// An idle editor sleeps until something comes, in the main loop and in a
// dialog, on either path: on SDL's public path it once woke four times a
// second to look for a stop signal, which now ends SDL's wait itself.
TEST(WindowStartUp, AnIdleEditorDoesNotWake) {
  XSession session;
  if (!session.ok()) GTEST_SKIP() << session.error();
  for (const char* open : {"", "key Esc\n"}) {
    SCOPED_TRACE(*open == '\0' ? "main loop" : "Quit box");
    EditorWindow editor(session, 1);
    ASSERT_TRUE(editor.ok());
    editor.Play(open);
    editor.Settled();
    const long before = Wakeups(editor.pid());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_LE(Wakeups(editor.pid()) - before, 2);
  }
}

// The processes, other than this one, whose environment holds `marker`.
int ProcessesMarked(const std::string& marker) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (std::stoi(name) == ::getpid()) continue;
    std::ifstream environ(entry.path() / "environ", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(environ)), {});
    if (all.find(marker) != std::string::npos) ++count;
  }
  return count;
}

// Without a session bus the editor starts no bus daemon of its own that
// would outlive it; typed characters still reach it under a UTF-8 locale
// (the video starts under the C locale).
TEST(WindowStartUp, NoBusDaemonLeftAndTypingWorksInAUtf8Locale) {
  XSession session;
  if (!session.ok()) GTEST_SKIP() << session.error();
  const std::string marker = "BRIXO_TEST_RUN=" + std::to_string(::getpid());
  {
    EditorWindow editor(session, 1, {marker, "DBUS_SESSION_BUS_ADDRESS", "LC_ALL=C.UTF-8"});
    ASSERT_TRUE(editor.ok());
    editor.Play("click 515 157\nkey A\nkey b\nkey 7\n");
    EXPECT_EQ(Difference(editor.Settled(),
                         HeadlessPicture("press 515 157 left\nkey x\nkey A\nkey b\nkey 7\n", 1)),
              "");
    editor.Play("key Esc\n");
    editor.x().RequestClose(editor.window());
    editor.Settled();
    editor.Click(560, 100);
    EXPECT_EQ(editor.WaitForExit(), 0);
  }
  EXPECT_EQ(ProcessesMarked(marker), 0) << "left running after the editor";
}

// Everything the program writes to a terminal, until it ends.
std::string RunOnTerminal(const std::string& dir, const std::string& args) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return "no pty";
  const std::string slave = ::ptsname(master);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int tty = ::open(slave.c_str(), O_RDWR);
    ::dup2(tty, 1);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execl("/bin/sh", "sh", "-c", (std::string("exec '") + BRIXO_BINARY + "' " + args).c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::string got;
  std::array<char, 4096> chunk{};
  while (true) {
    const ssize_t n = ::read(master, chunk.data(), chunk.size());
    if (n <= 0) break;  // EIO once the program has closed the terminal
    got.append(chunk.data(), static_cast<std::size_t>(n));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  return got;
}

TEST(Terminal, LeftAsFound) {
  TempDir dir;
  dir.Write("run.txt", "move 300 300\n");
  const std::string got = RunOnTerminal(dir.path(), "--headless --script run.txt " + kMachine);
  // The terminal turns "\n" into "\r\n".
  EXPECT_EQ(got.find("\x1b[2J"), std::string::npos) << "cleared";
  EXPECT_EQ(got.find("\x1b[1;1H"), std::string::npos) << "cursor moved";
  EXPECT_NE(got.find("Allocating XMS\r\n\x1b[36mVELDRAKE Brixo 95\r\n"), std::string::npos) << got;
  ASSERT_GE(got.size(), 4u);
  EXPECT_EQ(got.substr(got.size() - 4), "\x1b[0m") << "colour not reset";
}

}  // namespace
}  // namespace brixo::test
