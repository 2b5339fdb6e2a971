// Pacing of animation playback in a window: run under a display (for
// example `xvfb-run -a build/bench/brixo_pacing_bench`). Each frame should
// stay on screen for AnimDelay refreshes of the emulated display (60 Hz in
// 640 x 480, 70 Hz in 320 x 200), within 2 ms, and the whole playback should
// not drift by more than 2 ms either. Without a display the cases are skipped.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "anim/playback.h"
#include "edit/grid.h"
#include "platform/kit.h"
#include "platform/sdl_host.h"
#include "screen/geometry.h"
#include "state/editor.h"
#include "store/frame_store.h"
#include "table_reporter.h"

namespace {

using Clock = std::chrono::steady_clock;
using brixo::platform::Display;
using brixo::platform::Host;
using brixo::platform::MouseState;

constexpr int kFrames = 8;
constexpr int kLoops = 2;
constexpr double kToleranceMs = 2.0;

// Forwards to the window and notes when each wait ends: that is the moment
// the next frame replaces the one on screen.
class TimedHost : public Host {
 public:
  explicit TimedHost(Host& window) : window_(window) {}
  MouseState PollMouse(const Display& d, const MouseState& m) override {
    return window_.PollMouse(d, m);
  }
  std::string PollKey(const Display& d) override { return window_.PollKey(d); }
  void WaitRefreshes(const Display& d, int n, int hertz) override {
    window_.WaitRefreshes(d, n, hertz);
    ends.push_back(Clock::now());
  }
  void SetPointerVisible(bool visible) override { window_.SetPointerVisible(visible); }
  void AllowEndOfInput() override { window_.AllowEndOfInput(); }

  std::vector<Clock::time_point> ends;

 private:
  Host& window_;
};

// Arguments: AnimDelay, then the mode (640 or 320).
void BM_PacedPlayback(benchmark::State& state) {
  const int delay = static_cast<int>(state.range(0));
  const bool small_mode = state.range(1) == 320;
  const double hertz = small_mode ? 70.0 : 60.0;

  std::string error;
  std::unique_ptr<Host> window = brixo::platform::CreateSdlHost({}, &error);
  if (!window) {
    state.SkipWithError(("no display: " + error).c_str());
    return;
  }
  TimedHost host(*window);
  brixo::platform::Kit kit(host, {});
  brixo::Editor ed(kit);
  brixo::AllocateFrameStore(ed);
  brixo::InitFrameStore(ed);
  kit.SetMode640();
  brixo::BuildScreenTables(ed);
  // Distinct frames, so every step really changes the screen.
  for (int slot = 1; slot <= kFrames; ++slot) {
    ed.store.CurrentFrame = static_cast<std::int16_t>(slot);
    for (int cell = slot; cell < brixo::kGridCells; cell += 7 * slot) {
      ed.grid.WorkGrid[static_cast<std::size_t>(cell)] = static_cast<std::int16_t>(16 + slot);
    }
    brixo::DrawPreviewFromGrid(ed);
    brixo::SaveFrame(ed);
  }
  if (small_mode) {
    kit.SetMode320();
    ed.layout.PreviewOrigin = {100, 50};
  }
  ed.anim = {1, static_cast<std::int16_t>(kFrames), static_cast<std::int16_t>(delay),
             static_cast<std::int16_t>(kLoops)};

  const double frame_ms = 1000.0 * delay / hertz;
  std::vector<double> errors;
  double worst_drift_ms = 0;
  for (auto _ : state) {
    host.ends.clear();
    brixo::PlayAnimation(ed);
    const auto& t = host.ends;
    for (std::size_t i = 1; i < t.size(); ++i) {
      const double shown = std::chrono::duration<double, std::milli>(t[i] - t[i - 1]).count();
      errors.push_back(std::abs(shown - frame_ms));
    }
    if (t.size() > 1) {
      const double total = std::chrono::duration<double, std::milli>(t.back() - t.front()).count();
      worst_drift_ms =
          std::max(worst_drift_ms, std::abs(total - frame_ms * static_cast<double>(t.size() - 1)));
    }
    if (t.size() != static_cast<std::size_t>(kFrames * kLoops)) {
      state.SkipWithError("a frame was not waited for");
      return;
    }
  }
  std::sort(errors.begin(), errors.end());
  // The table judges this case by its worst frame: every frame must be on time.
  state.counters["median_ms"] = errors.empty() ? 0.0 : errors[errors.size() / 2];
  state.counters["max_ms"] = errors.empty() ? 0.0 : errors.back();
  state.counters["budget_ms"] = kToleranceMs;
  state.counters["judge_worst"] = 1;
  char label[96];
  std::snprintf(label, sizeof label, "error per frame; drift over the playback %.3f ms%s",
                worst_drift_ms, worst_drift_ms <= kToleranceMs ? "" : " (OFF PACE)");
  state.SetLabel(label);
}

BENCHMARK(BM_PacedPlayback)
    ->ArgNames({"delay", "mode"})
    ->Args({1, 640})
    ->Args({8, 640})
    ->Args({3, 320})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return brixo::bench::RunAsTable(argc, argv); }
