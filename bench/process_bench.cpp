// Whole-process figures of the editor binary, one table row each (see
// table.h): headless start to exit, start-up to the window mapped, the ends
// on SIGTERM and SIGINT, and a window session (window_session.cpp).
//
//   brixo_process_bench --brixo build/brixo --demo demo [--quick] [--sessions PATH]
//
// --sessions PATH measures only the window sessions of one path (x11 or sdl),
// for looking at one figure without the rest of the run.
// The window figures need an X display with XTest ($DISPLAY).
#include "process_bench.h"

#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "table.h"

namespace brixo::bench {

namespace {

// Upper limits for the verdicts: the first two are held against a median, the signal limit against
// the worst run.
constexpr double kBudgetHeadlessMs = 10.0;
constexpr double kBudgetMapMs = 40.0;
constexpr double kBudgetSignalMs = 100.0;

// A fresh folder holding a copy of the demo's packs.
std::string PackFolder(const std::string& demo) {
  // mkdtemp replaces the X's in place, so templ holds the real folder name after the call.
  std::string templ = (std::filesystem::temp_directory_path() / "brixo-proc-XXXXXX").string();
  if (::mkdtemp(templ.data()) == nullptr) return {};
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(demo, ec)) {
    const std::string ext = entry.path().extension().string();
    // The match is case-sensitive: .PAC in capitals, .pal in small letters.
    if (ext == ".PAC" || ext == ".pal") {
      std::filesystem::copy(entry.path(), templ + "/" + entry.path().filename().string(), ec);
    }
  }
  // The unnamed stream creates an empty file and closes it at once. HeadlessRow names it without a
  // path, as its child runs in this folder.
  std::ofstream(templ + "/empty.script");
  return templ;
}

std::string EmptyFolder() {
  std::string templ = (std::filesystem::temp_directory_path() / "brixo-proc-XXXXXX").string();
  return ::mkdtemp(templ.data()) == nullptr ? std::string() : templ;
}

void HeadlessRow(const ProcessOptions& options, const std::string& folder) {
  std::vector<double> ms;
  int failed = 0;
  for (int i = 0; i < options.headless_runs; ++i) {
    Child child({options.brixo, "--headless", "--script", "empty.script"}, folder);
    const auto status = child.WaitExit(Clock::now() + std::chrono::seconds(10));
    // A timeout, a death by signal and a non-zero status all count as failures and add no time to
    // the list.
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
      ++failed;
      continue;
    }
    ms.push_back(Ms(child.ended() - child.started()));
  }
  const double median = Median(ms);
  // Failures are looked at before the median: if every run failed, the list is empty and its
  // median of 0 would pass the budget.
  PrintRow({"headless start to exit, empty script (fork/exec to reaped)",
            FormatMs(median) + " median of " + std::to_string(ms.size()),
            "< " + FormatMs(kBudgetHeadlessMs),
            failed > 0 ? "FAILED: " + std::to_string(failed) + " runs did not exit cleanly"
                       : Verdict(median < kBudgetHeadlessMs)});
}

void StartupRows(const ProcessOptions& options, const std::string& folder, XProbe& x) {
  std::vector<double> mapped_ms, picture_ms;
  int failed = 0;
  for (int i = 0; i < options.start_runs; ++i) {
    x.Flush();
    Child child({options.brixo}, folder, {}, options.child_cpu);
    const auto mapped = x.WaitForMap(kWindowTitle, Clock::now() + std::chrono::seconds(10));
    if (!mapped) {
      ++failed;
      continue;
    }
    // The end time comes with the window from WaitForMap; the clock is not read again here.
    mapped_ms.push_back(Ms(mapped->second - child.started()));
    // A run whose picture does not come in time keeps its map figure and only lowers the count in
    // the picture row.
    if (WaitForPicture(x, FitWindow(mapped->first), Clock::now() + std::chrono::seconds(5))) {
      picture_ms.push_back(Ms(Clock::now() - child.started()));
    }
    ::kill(child.pid(), SIGTERM);
    // Waits for the end before the next round, so that two editors do not compete for the CPU and
    // the display. One that outlasts the 5 seconds is killed by the destructor.
    child.WaitExit(Clock::now() + std::chrono::seconds(5));
  }
  const double median = Median(mapped_ms);
  PrintRow({"start-up to window mapped (MapNotify)",
            FormatMs(median) + " median of " + std::to_string(mapped_ms.size()),
            "< " + FormatMs(kBudgetMapMs),
            failed > 0 ? "FAILED: " + std::to_string(failed) + " runs without a window"
                       : Verdict(median < kBudgetMapMs)});
  PrintRow({"start-up to first picture (panel read back)",
            FormatMs(Median(picture_ms)) + " median of " + std::to_string(picture_ms.size()), "-",
            "info"});
}

// Time from the signal to the reaped exit, in the main loop or in the Quit box.
void SignalRow(const ProcessOptions& options, const std::string& folder, XProbe& x, int signal,
               bool in_dialog) {
  std::vector<double> ms;
  int failed = 0;
  for (int i = 0; i < options.signal_runs; ++i) {
    x.Flush();
    Child child({options.brixo}, folder, {}, options.child_cpu);
    const auto mapped = x.WaitForMap(kWindowTitle, Clock::now() + std::chrono::seconds(10));
    // The default window only fills the gap when nothing was mapped; the test below then stops
    // before using it.
    const EditorWindow w = mapped ? FitWindow(mapped->first) : EditorWindow{};
    if (!mapped || !WaitForPicture(x, w, Clock::now() + std::chrono::seconds(5))) {
      ++failed;
      continue;
    }
    if (in_dialog) {
      // Where the keyboard focus follows the pointer, as on an X server without a window manager,
      // a key goes to the window under it, so the pointer is moved first.
      x.MoveTo(w.RootX(300), w.RootY(300));
      x.Key("Escape");
      x.Sync();
    }
    // Long enough for the editor to sit in its longest wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    // Read before the kill, so that delivery of the signal is part of the figure.
    const Clock::time_point sent = Clock::now();
    ::kill(child.pid(), signal);
    const auto status = child.WaitExit(sent + std::chrono::seconds(5));
    // Dying of the signal itself is a failure too: the editor has to catch it and exit with status
    // 0.
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
      ++failed;
      continue;
    }
    ms.push_back(Ms(child.ended() - sent));
  }
  double worst = 0;
  // The verdict takes the slowest run, since a median over so few would hide a single slow exit.
  for (const double m : ms) worst = std::max(worst, m);
  PrintRow({std::string(signal == SIGTERM ? "SIGTERM" : "SIGINT") + " to exit, " +
                (in_dialog ? "in the Quit box" : "main loop idle"),
            FormatMs(Median(ms)) + " median, worst " + FormatMs(worst),
            "< " + FormatMs(kBudgetSignalMs),
            failed > 0 ? "FAILED: " + std::to_string(failed) + " runs hung or ended unclean"
                       : Verdict(worst < kBudgetSignalMs)});
}

}  // namespace

}  // namespace brixo::bench

namespace brixo::bench {
namespace {

// The probe on the first CPU it may use, everything it measures on the
// second, so that a click's figure never waits for one of them to be
// scheduled after the other; nothing changes with a single CPU.
void PinProbe(ProcessOptions* options) {
  cpu_set_t allowed;
  // On failure child_cpu stays as it was, and at -1 children run wherever the probe may.
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  int first = -1;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    // The first allowed CPU is only noted; the second one found triggers the pinning. With CPUs 2
    // and 5 allowed, the probe goes to 2 and child_cpu becomes 5.
    if (first < 0) {
      first = cpu;
      continue;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    // child_cpu is set only once the probe itself is pinned. A forked child inherits the probe's
    // single CPU unless it is given another.
    if (::sched_setaffinity(0, sizeof one, &one) == 0) options->child_cpu = cpu;
    return;
  }
}

}  // namespace
}  // namespace brixo::bench

int main(int argc, char** argv) {
  using namespace brixo::bench;
  ProcessOptions options;
  std::string only;  // the one window path measured, or empty for the whole run
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--brixo" && i + 1 < argc) {
      options.brixo = argv[++i];
    } else if (arg == "--demo" && i + 1 < argc) {
      options.demo = argv[++i];
    } else if (arg == "--sessions" && i + 1 < argc) {
      only = argv[++i];
    } else if (arg == "--quick") {
      options = ProcessOptions{options.brixo, options.demo, 20, 10, 20, 2, 1};
    } else {
      std::fprintf(stderr,
                   "usage: %s --brixo BINARY --demo FOLDER [--quick] [--sessions x11|sdl]\n",
                   argv[0]);
      return 2;
    }
  }
  if (options.brixo.empty()) {
    std::fprintf(stderr, "%s: --brixo BINARY is needed\n", argv[0]);
    return 2;
  }
  PinProbe(&options);
  const std::string packs = PackFolder(options.demo);
  const std::string empty = EmptyFolder();
  if (only.empty()) HeadlessRow(options, packs);

  XProbe x;
  if (!x.ok()) {
    PrintRow({"window figures", "-", "-", "not measured: no X display"});
  } else {
    if (only.empty()) {
      StartupRows(options, packs, x);
      for (const int signal : {SIGTERM, SIGINT}) {
        for (const bool in_dialog : {false, true}) SignalRow(options, packs, x, signal, in_dialog);
      }
    }
    using Kind = ReferenceWindow::Kind;
    const WindowPath x11{"X11 path", {}, {{Kind::BareX, "a bare X window", 2.0}}, true};
    const WindowPath sdl{"SDL path (BRIXO_X11=off)",
                         {"BRIXO_X11=off"},
                         {{Kind::SdlSurface, "a plain SDL program's window surface", 1.2},
                          {Kind::SdlTexture, "a plain SDL program's streaming texture", 0}},
                         false};
    for (const WindowPath& path : {x11, sdl}) {
      if (!only.empty() && only != (path.env.empty() ? "x11" : "sdl")) continue;
      RunWindowSession(options, empty, x, {}, "default scale", path);
      RunWindowSession(options, empty, x, {"--scale", "1"}, "--scale 1", path);
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(packs, ec);
  std::filesystem::remove_all(empty, ec);
  return 0;
}
