// The editing commands, each timed from its call to its return on a started
// editor whose frames hold a random colour in every cell (the most work a
// frame can ask for). Budget: 2 ms per command.
#include "commands_bench.h"

#include <array>
#include <string>
#include <utility>

#include "bench_rig.h"
#include "control/main_loop.h"
#include "edit/colour.h"
#include "edit/grid.h"
#include "screen/dialogs.h"
#include "store/frame_store.h"
#include "transform/transforms.h"

namespace brixo::bench {

namespace {

constexpr double kCommandBudgetMs = 2.0;
constexpr int kStrokeSamples = 1000;

// Where a click answers the yes/no box: inside Y or N on its second line.
std::string AnswerScript(const Editor& ed, bool yes) {
  const Point o = ed.layout.PreviewOrigin;
  const std::string at = std::to_string(o.x + (yes ? 20 : 75)) + " " + std::to_string(o.y + 23);
  // The release ends the box's wait for the release; the press answers.
  return "release\npress " + at + " left\n";
}

void Paint(benchmark::State& state) {
  BenchRig rig;
  Editor& ed = rig.ed();
  Samples samples;
  int cell = 0;
  for (auto _ : state) {
    const Rect& r = ed.layout.CellRects[static_cast<std::size_t>(cell)];
    ed.input.MouseX = static_cast<std::int16_t>(MidX(r));
    ed.input.MouseY = static_cast<std::int16_t>(MidY(r));
    // Every pass over the grid paints in the other colour, so each call changes a cell.
    if (cell == 0) ed.colour.CurrentColour = ed.colour.CurrentColour == 7 ? 8 : 7;
    cell = (cell + 1) % kGridCells;
    samples.Time(state, [&] { PaintCell(ed); });
  }
  samples.Report(state, kCommandBudgetMs);
}

void ApplyOne(benchmark::State& state, Transform t) {
  BenchRig rig;
  rig.RandomSlots();
  Editor& ed = rig.ed();
  Samples samples;
  for (auto _ : state) samples.Time(state, [&] { ApplyTransform(ed, t); });
  samples.Report(state, kCommandBudgetMs);
}

void NextFrame(benchmark::State& state) {
  BenchRig rig;
  rig.RandomSlots();
  Editor& ed = rig.ed();
  Samples samples;
  for (auto _ : state) samples.Time(state, [&] { FrameCommand(ed, Step::kUp); });
  samples.Report(state, kCommandBudgetMs);
}

void InsertFrame(benchmark::State& state) {
  BenchRig rig;
  rig.RandomSlots();
  Editor& ed = rig.ed();
  ed.store.InsertTarget = 17;
  const std::string yes = AnswerScript(ed, true);
  Samples samples;
  for (auto _ : state) {
    rig.host().Feed(yes);
    samples.Time(state, [&] { InsertFrameCommand(ed); });
  }
  samples.Report(state, kCommandBudgetMs);
}

void PickSwatch(benchmark::State& state) {
  BenchRig rig;
  Editor& ed = rig.ed();
  Samples samples;
  int swatch = 0;
  for (auto _ : state) {
    const Rect& r = ed.layout.SwatchRects[static_cast<std::size_t>(swatch)];
    swatch = (swatch + 37) % 256;
    ed.input.MouseX = static_cast<std::int16_t>(MidX(r));
    ed.input.MouseY = static_cast<std::int16_t>(MidY(r));
    samples.Time(state, [&] { SelectSwatch(ed); });
  }
  samples.Report(state, kCommandBudgetMs);
}

void StepLevel(benchmark::State& state) {
  BenchRig rig;
  Editor& ed = rig.ed();
  ed.colour.CurrentColour = 40;
  Samples samples;
  int zone = 0;
  for (auto _ : state) {
    zone = zone % 3 + 1;
    samples.Time(state, [&] { StepColourLevel(ed, zone, Step::kUp); });
  }
  samples.Report(state, kCommandBudgetMs);
}

// From the call to the box's first poll: what the user waits for before the
// box is up and listening.
void OpenDialog(benchmark::State& state) {
  BenchRig rig;
  rig.RandomSlots();
  Editor& ed = rig.ed();
  const std::string no = AnswerScript(ed, false);
  Samples samples;
  for (auto _ : state) {
    rig.host().Feed(no);
    rig.host().Arm();
    const Clock::time_point start = Clock::now();
    ConfirmDialog(ed, "  Quit  ");
    if (!rig.host().first_poll()) {
      state.SkipWithError("the box never polled");
      return;
    }
    samples.Add(state, *rig.host().first_poll() - start);
  }
  samples.Report(state, kCommandBudgetMs);
}

// The cell of stroke sample i: rows from 10 down, back and forth, so that
// consecutive samples are neighbours as a dragged pointer's are.
int StrokeCell(int i) {
  const int row = 10 + i / 99;
  const int step = i % 99;
  const int column = row % 2 == 0 ? step : 98 - step;
  return row * 99 + column;
}

// One stroke: a press, 999 moves with the button held and a release, one
// main-loop pass per sample as the loop takes them. Timed per sample; every
// sample's cell must hold the colour afterwards, in WorkGrid and in the preview.
void Freehand(benchmark::State& state) {
  BenchRig rig;
  Editor& ed = rig.ed();
  std::string script;
  for (int i = 0; i < kStrokeSamples; ++i) {
    const Rect& r = ed.layout.CellRects[static_cast<std::size_t>(StrokeCell(i))];
    const std::string at = std::to_string(MidX(r)) + " " + std::to_string(MidY(r));
    script += i == 0 ? "press " + at + " left\n" : "move " + at + "\n";
  }
  script += "release\n";
  const Point o = ed.layout.PreviewOrigin;
  Samples samples;
  int painted = 0;
  for (auto _ : state) {
    ed.colour.CurrentColour = ed.colour.CurrentColour == 9 ? 10 : 9;
    rig.host().Feed(script);
    const Clock::time_point start = Clock::now();
    for (int pass = 0; pass <= kStrokeSamples; ++pass) MainLoopPass(ed);
    const Clock::duration took = Clock::now() - start;
    state.SetIterationTime(std::chrono::duration<double>(took).count());
    samples.Keep(took / kStrokeSamples);
    painted = 0;
    for (int i = 0; i < kStrokeSamples; ++i) {
      const int cell = StrokeCell(i);
      const bool in_grid =
          ed.grid.WorkGrid[static_cast<std::size_t>(cell)] == ed.colour.CurrentColour;
      const bool in_preview =
          ed.kit.GetPoint(o.x + cell % 99, o.y + cell / 99) == ed.colour.CurrentColour;
      if (in_grid && in_preview) ++painted;
    }
    if (painted != kStrokeSamples) {
      state.SkipWithError(("only " + std::to_string(painted) + " of " +
                           std::to_string(kStrokeSamples) + " sample cells painted")
                              .c_str());
      return;
    }
  }
  state.SetLabel(std::to_string(painted) + "/" + std::to_string(kStrokeSamples) +
                 " sample cells painted");
  samples.Report(state, kCommandBudgetMs);
}

}  // namespace

void RegisterCommandBenchmarks() {
  auto add = [](const std::string& name, auto&& body) {
    benchmark::RegisterBenchmark(name.c_str(), std::forward<decltype(body)>(body))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  };
  add("paint a cell", Paint);
  constexpr std::array<std::pair<const char*, Transform>, 7> kTransforms = {{
      {"LSM", Transform::LSM},
      {"UDM", Transform::UDM},
      {"CCW", Transform::CCW},
      {"RSM", Transform::RSM},
      {"RLM", Transform::RLM},
      {"CW", Transform::CW},
      {"D", Transform::D},
  }};
  for (const auto& [name, t] : kTransforms) {
    add(std::string("transform ") + name, [t = t](benchmark::State& state) { ApplyOne(state, t); });
  }
  add("Frame (next slot)", NextFrame);
  add("Insert Frame (answered yes)", InsertFrame);
  add("swatch pick", PickSwatch);
  add("level step", StepLevel);
  add("dialog opening (to its first poll)", OpenDialog);
  add("freehand stroke, 1,000 samples (per sample)", Freehand);
}

}  // namespace brixo::bench
