// A scripted editing session killed with SIGKILL at points counted in its
// commands, then recovered with --recover: a Save of the recovered work
// writes exactly what a Save after the last completed change (or the one
// before it) writes in an uninterrupted run, never anything torn or mixed,
// and after that Save no recovery file is left to offer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "history/history_rig.h"
#include "reliability/fixtures.h"

namespace brixo::test {
namespace {

using PackSet = std::map<std::string, std::string>;

// The session, one command a line (a command may take several script lines).
const std::vector<std::string> kSession = {
    "press 41 41 left\nmove 45 41\nmove 49 45\nrelease\n",  // stroke
    "click 613 351\n",                                      // CW
    "click 455 30\n",                                       // red level up
    "click 547 186\n",                                      // Frame: slot 2 (no change)
    "press 101 101 left\nmove 121 105\nrelease\n",          // stroke
    "click 547 201\nclick 547 201\nclick 575 216\nmove 580 120\nclick 560 100\n",  // Insert
    "key Ctrl+Z\n",
    "key Ctrl+Y\n",
    "press 519 157 left\nkey x\ntype COLOURS \nkey Enter\nrelease\nmove 580 120\nclick 560 100\n",
    "press 61 61 right\nmove 81 61\nrelease\n",  // erasing stroke
    "press 570 321 left\nkey x\ntype SPRITE  \nkey Enter\nrelease\nmove 580 120\nclick 560 100\n",
    "click 634 351\n",                                                           // D
    "click 515 37\nmove 580 120\nclick 560 100\nmove 580 120\nclick 560 100\n",  // New
    "press 201 201 left\nmove 205 221\nrelease\n",
    "key Ctrl+Z\n",
    "click 510 66\nclick 567 37\nmove 580 120\nclick 560 100\n",  // File Num 2, Load
    "press 11 11 left\nmove 31 15\nrelease\n",
    "rclick 455 85\n",  // blue level down
    "click 583 336\n",  // UDM
    "press 301 301 left\nmove 305 341\nrelease\n",
};
constexpr int kPoints = 21;  // after 0 .. 20 commands
constexpr int kKillRuns = 200;

std::string Prefix(int commands) {
  std::string script = kScriptStart;
  for (int i = 0; i < commands; ++i) script += kSession[static_cast<std::size_t>(i)];
  return script;
}

// Runs the editor in `dir` on `script_path` until `marker` appears, then
// kills it with SIGKILL (or lets it end when it ends first).
void RunUntilMarker(const std::string& dir, const std::string& script_path,
                    const std::string& recover, const std::string& marker) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 1);
    ::dup2(null, 2);
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    ::execl(BRIXO_BINARY, BRIXO_BINARY, "--headless", "--script", script_path.c_str(), "--machine",
            "disk=10000000000", "--recover", recover.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
}

TEST(Kills, RecoveredWorkIsTheLastChangeOrTheOneBefore) {
  // What a Save writes after each number of commands, uninterrupted.
  std::vector<PackSet> reference(kPoints);
  ParallelFor(kPoints, [&](int k) {
    Folder dir, aside;
    FillWorkingFolder(dir.path());
    const ChildResult run = RunScript(dir.path(), aside / "s.txt", Prefix(k) + kSaveScript);
    EXPECT_TRUE(run.exited && run.status == 0) << run.Describe();
    reference[static_cast<std::size_t>(k)] = Packs(dir.path());
  });

  // Even runs stop in a long hold right after command k, odd runs go on
  // and are killed wherever they are when the marker shows.
  std::vector<int> outcome(kKillRuns, -99);
  std::vector<std::string> leftovers(kKillRuns);
  ParallelFor(kKillRuns, [&](int r) {
    const int k = r % kPoints;
    const bool held = r % 2 == 0;
    Folder dir, aside;
    FillWorkingFolder(dir.path());
    const std::string recover = aside / "state";
    // A shot runs at the next poll, which may come before the pass that
    // ends a stroke has ended; a held run lets that pass end first.
    std::string script =
        Prefix(k) + (held ? "hold 3\n" : "") + "shot " + (aside / "marker.png") + "\n";
    if (held) script += "hold 2000000000\n";
    for (int i = k; i < static_cast<int>(kSession.size()); ++i)
      script += kSession[static_cast<std::size_t>(i)];
    WriteFile(aside / "kill.txt", script);
    RunUntilMarker(dir.path(), aside / "kill.txt", recover, aside / "marker.png");

    const ChildResult again =
        RunScript(dir.path(), aside / "save.txt", std::string("move 300 300\n") + kSaveScript,
                  {"--recover", recover});
    EXPECT_TRUE(again.exited && again.status == 0) << again.Describe();
    const PackSet saved = Packs(dir.path());
    // The state after command k first: states that are equal count as it.
    std::vector<int> order = {k};
    if (k > 0) order.push_back(k - 1);
    for (int j = k + 1; j < kPoints; ++j) order.push_back(j);
    for (const int j : order) {
      if (saved == reference[static_cast<std::size_t>(j)]) {
        outcome[static_cast<std::size_t>(r)] = j - k;
        break;
      }
    }
    std::error_code ec;
    if (std::filesystem::exists(recover, ec)) {
      for (const auto& entry : std::filesystem::directory_iterator(recover)) {
        leftovers[static_cast<std::size_t>(r)] += entry.path().filename().string() + " ";
      }
    }
  });

  int exact = 0, one_before = 0, later = 0;
  for (int r = 0; r < kKillRuns; ++r) {
    const int o = outcome[static_cast<std::size_t>(r)];
    // Held runs were killed after command k; free runs at k or later.
    EXPECT_TRUE(o == 0 || o == -1 || (r % 2 == 1 && o > 0))
        << "run " << r << " killed after " << r % kPoints << " commands: outcome " << o;
    EXPECT_EQ(leftovers[static_cast<std::size_t>(r)], "")
        << "run " << r << ": offered after a save";
    exact += o == 0;
    one_before += o == -1;
    later += o > 0;
  }
  Figure("kill_runs", kKillRuns);
  Figure("kill_recovered_last_change", exact);
  Figure("kill_recovered_one_before", one_before);
  Figure("kill_recovered_later_change_free_runs", later);
}

}  // namespace
}  // namespace brixo::test
