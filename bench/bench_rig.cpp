/*
 * Sets up the editor that benchmarks drive and gathers their times. The rig runs the start-up
 * steps on a host that forwards each poll to the script of the last Feed, and can then fill the
 * frame slots with random colours. A scratch directory switches the current directory of the whole
 * process, so relative file names land in it until it is destroyed. Measured durations are kept in
 * milliseconds and end up as benchmark counters.
 */
#include "bench_rig.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "control/startup.h"
#include "edit/grid.h"
#include "screen/geometry.h"
#include "screen/panel.h"
#include "store/frame_store.h"

namespace brixo::bench {

FeedHost::FeedHost() { Feed(""); }

void FeedHost::Feed(std::string_view script) {
  std::string error;
  auto events = platform::ParseScript(script, &error);
  // Throws before script_ is replaced, so a script that fails to parse leaves the previous one in
  // place.
  if (!events) throw std::invalid_argument("bench script: " + error);
  // With nothing to play, polls answer "no change" themselves: a headless
  // host would count them as a stalled script and end the program.
  script_ =
      events->empty() ? nullptr : std::make_unique<platform::HeadlessHost>(std::move(*events));
}

void FeedHost::NotePoll() {
  // Later polls leave the time alone, so it marks when waiting began until Arm clears it.
  if (!first_poll_) first_poll_ = Clock::now();
}

platform::MouseState FeedHost::PollMouse(const platform::Display& display,
                                         const platform::MouseState& current) {
  NotePoll();
  return script_ ? script_->PollMouse(display, current) : current;
}

std::string FeedHost::PollKey(const platform::Display& display) {
  NotePoll();
  return script_ ? script_->PollKey(display) : std::string();
}

BenchRig::BenchRig() : console_(std::fopen("/dev/null", "w")) {
  if (console_ == nullptr) throw std::runtime_error("cannot open /dev/null");
  kit_ = std::make_unique<platform::Kit>(host_, platform::MachineProfile{}, console_);
  ed_ = std::make_unique<Editor>(*kit_);
  Editor& ed = *ed_;
  AssignStartValues(ed);
  AllocateFrameStore(ed);
  InitFrameStore(ed);
  kit_->SetMode640();
  platform::PaletteArray dac{};
  kit_->PaletteGet(dac, 0, 255);
  ed.colour.PaletteBytes = dac;
  BuildScreenTables(ed);
  DrawPanel(ed);
  DrawColourPanel(ed);
  kit_->MouseEnter();
  // Comes last so that a poll made during the steps above can't pass for the first one.
  host_.Arm();
}

// Tears down in reverse order of construction: the editor refers to the kit, and the kit was given
// the console stream.
BenchRig::~BenchRig() {
  ed_.reset();
  kit_.reset();
  std::fclose(console_);
}

void BenchRig::RandomFrame() {
  Editor& ed = *ed_;
  // Both bounds are included. The generator's fixed seed makes each rig draw the same sequence.
  std::uniform_int_distribution<int> colour(1, 253);
  for (int cell = 0; cell < kGridCells; ++cell) {
    ed.grid.WorkGrid[static_cast<std::size_t>(cell)] = static_cast<std::int16_t>(colour(random_));
  }
  PaintUsedCells(ed);
  DrawPreviewFromGrid(ed);
}

void BenchRig::RandomSlots() {
  Editor& ed = *ed_;
  for (int slot = 1; slot <= kSlots; ++slot) {
    ed.store.CurrentFrame = static_cast<std::int16_t>(slot);
    RandomFrame();
    SaveFrame(ed);  // stores the slot and blanks the grid and the preview
  }
  // The last SaveFrame left the grid blank, so slot 1 is selected and brought back for the
  // benchmark to work on.
  ed.store.CurrentFrame = 1;
  DrawSlotReadout(ed);
  ShowFrameImage(ed);
  LoadGridColours(ed);
}

int MidX(const Rect& r) { return (r.x1 + r.x2) / 2; }
int MidY(const Rect& r) { return (r.y1 + r.y2) / 2; }

ScratchDir::ScratchDir() {
  old_ = std::filesystem::current_path().string();
  std::string templ = (std::filesystem::temp_directory_path() / "brixo-bench-XXXXXX").string();
  // mkdtemp overwrites the X's in templ itself, so the path is only final after this call.
  if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("cannot make a directory");
  path_ = templ;
  std::filesystem::current_path(path_);
}

// Leaves the directory before deleting it; the error codes keep a failure from throwing out of the
// destructor.
ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::current_path(old_, ec);
  std::filesystem::remove_all(path_, ec);
}

void ScratchDir::Write(const std::string& name, std::string_view bytes) const {
  std::ofstream out(path_ + "/" + name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Samples::Add(benchmark::State& state, Clock::duration took) {
  // The library takes seconds while Keep stores milliseconds: 2 ms is passed as 0.002 and kept as
  // 2.0.
  state.SetIterationTime(std::chrono::duration<double>(took).count());
  Keep(took);
}

void Samples::Keep(Clock::duration took) {
  ms_.push_back(std::chrono::duration<double, std::milli>(took).count());
}

// Works on a copy because nth_element reorders its range. An even count yields the upper middle
// value: 1, 2, 3, 4 gives 3.
double Samples::MedianMs() const {
  if (ms_.empty()) return 0;
  std::vector<double> sorted = ms_;
  const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
  std::nth_element(sorted.begin(), middle, sorted.end());
  return *middle;
}

void Samples::Report(benchmark::State& state, double budget_ms) const {
  state.counters["median_ms"] = MedianMs();
  state.counters["max_ms"] = ms_.empty() ? 0.0 : *std::max_element(ms_.begin(), ms_.end());
  state.counters["budget_ms"] = budget_ms;
}

}  // namespace brixo::bench
