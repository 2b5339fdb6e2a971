// The undo history and the recovery file on a pack of 32 full frames (a
// random colour in every cell): an undo and a redo of a stroke, a transform
// and a whole-pack replacement (budget 2 ms each); the history's bytes and
// the process's peak RSS after 500 steps; the editor's time per change for
// the recovery file (budget 1 ms) and what the writer thread then spends.
#include <sys/resource.h>

#include <string>

#include "bench_rig.h"
#include "commands_bench.h"
#include "edit/grid.h"
#include "history/history.h"
#include "history/packed_work.h"
#include "history/recovery.h"
#include "history/recovery_file.h"
#include "transform/transforms.h"

namespace brixo::bench {

namespace {

constexpr double kUndoBudgetMs = 2.0;
constexpr double kRecoveryBudgetMs = 1.0;
constexpr int kSteps = 500;

// A stroke of `cells` cells along a row, as one step.
void Stroke(Editor& ed, int row, int cells) {
  BeginChange(ed);
  ed.colour.CurrentColour = static_cast<std::int16_t>(1 + (row % 250));
  for (int c = 0; c < cells; ++c) {
    const Rect& r = ed.layout.CellRects[static_cast<std::size_t>(row * 99 + c)];
    ed.input.MouseX = static_cast<std::int16_t>(MidX(r));
    ed.input.MouseY = static_cast<std::int16_t>(MidY(r));
    PaintCell(ed);
  }
  EndChange(ed);
}

// Undo and redo, each timed on its own, of the step `make` records.
template <typename Make>
void UndoRedo(benchmark::State& state, Make make) {
  BenchRig rig;
  rig.RandomSlots();
  Editor& ed = rig.ed();
  make(rig, ed);
  Samples samples;
  bool undo = true;
  for (auto _ : state) {
    samples.Time(state, [&] { undo ? UndoStep(ed) : RedoStep(ed); });
    undo = !undo;
  }
  samples.Report(state, kUndoBudgetMs);
}

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void FiveHundredSteps(benchmark::State& state) {
  const long rss_before = PeakRssKb();
  BenchRig rig;
  rig.RandomSlots();
  Editor& ed = rig.ed();
  Samples samples;
  for (auto _ : state) {
    samples.Time(state, [&] {
      for (int i = 0; i < kSteps; ++i) {
        if (i % 2 == 0) {
          BeginChange(ed);
          ApplyTransform(ed, i % 4 == 0 ? Transform::CW : Transform::LSM);
          EndChange(ed);
        } else {
          Stroke(ed, i % 99, 40);
        }
      }
    });
  }
  samples.Report(state, 0);
  state.SetLabel(std::to_string(ed.history.undo.size()) + " steps kept in " +
                 std::to_string(ed.history.bytes >> 20) + " MiB; peak RSS " +
                 std::to_string(PeakRssKb() / 1024) + " MiB (" + std::to_string(rss_before / 1024) +
                 " MiB before the editor)");
}

void RecoveryPerChange(benchmark::State& state) {
  ScratchDir dir;
  BenchRig rig;
  rig.RandomSlots();
  Editor& ed = rig.ed();
  // A fresh folder holds no file to offer, so no question is asked.
  EnableRecovery(ed, dir.path() + "/state", RecoveryFor::kWindow);
  OfferRecovery(ed);
  Samples samples;
  for (auto _ : state) samples.Time(state, [&] { WorkChanged(ed); });
  samples.Report(state, kRecoveryBudgetMs);
  FlushRecovery(ed);
  // What the writer thread spends on one file, off the editor's time.
  std::vector<std::uint8_t> packed;
  PackWork(ed, packed);
  const Clock::time_point start = Clock::now();
  const std::vector<std::uint8_t> file = EncodePackedWork(ed.recovery.folder, packed);
  fileio::Failure why{};
  ReplaceFileSafely(ed.recovery.path, file, &why);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  state.SetLabel("writer: " + std::to_string(file.size() / 1024) + " KiB file in " +
                 std::to_string(ms).substr(0, 5) + " ms (pack, write, fsync, rename)");
}

}  // namespace

void RegisterHistoryBenchmarks() {
  auto add = [](const std::string& name, auto&& body) {
    benchmark::RegisterBenchmark(name.c_str(), std::forward<decltype(body)>(body))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  };
  add("undo or redo: stroke of 40 cells", [](benchmark::State& state) {
    UndoRedo(state, [](BenchRig&, Editor& ed) { Stroke(ed, 10, 40); });
  });
  add("undo or redo: transform CW", [](benchmark::State& state) {
    UndoRedo(state, [](BenchRig&, Editor& ed) {
      BeginChange(ed);
      ApplyTransform(ed, Transform::CW);
      EndChange(ed);
    });
  });
  add("undo or redo: all 32 full slots replaced", [](benchmark::State& state) {
    UndoRedo(state, [](BenchRig& rig, Editor& ed) {
      BeginChange(ed);
      rig.RandomSlots();
      EndChange(ed);
    });
  });
  benchmark::RegisterBenchmark("500 steps on a full pack (history, peak RSS)", FiveHundredSteps)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  add("recovery file: editor's time per change, 32 full frames", RecoveryPerChange);
}

}  // namespace brixo::bench
