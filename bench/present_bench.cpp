// The client's share of a click on a colour swatch, in its parts: the
// panel's redraw on the emulated screen, the window view's plan of what to
// send (which rows and columns changed) and its conversion of the changed
// bands into window pixels. Each is timed with warm caches
// and, as after the main loop's sleep between events, with caches that
// other work has filled: a buffer larger than the last-level cache is
// written before each click, outside the timed part (the plan then finds
// what the drawing just touched in the caches, as it does in the editor).
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bench_rig.h"
#include "commands_bench.h"
#include "edit/colour.h"
#include "platform/window_view.h"

namespace brixo::bench {

namespace {

constexpr int kColdSamples = 400;
constexpr int kSwatchStep = 37;                 // visits every swatch, far apart
constexpr std::size_t kEvictBytes = 96u << 20;  // over the last-level cache
constexpr std::size_t kCacheLine = 64;
constexpr int kWindowWidth = 1280;  // the default scale's window
constexpr int kWindowHeight = 960;
constexpr std::size_t kStripBytes = 64u << 10;  // as the X11 canvas's strip
constexpr int kBitmapPad = 32;                  // as the X11 canvas's bitmap rows

// Fills the caches with other data, as other processes do while the editor sleeps.
class CacheFlood {
 public:
  // Holds nothing and does nothing when not `used`.
  explicit CacheFlood(bool used) : bytes_(used ? kEvictBytes : 0, 1) {}
  void Run() {
    for (std::size_t i = 0; i < bytes_.size(); i += kCacheLine) ++bytes_[i];
    benchmark::DoNotOptimize(bytes_.data());
    benchmark::ClobberMemory();
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

std::uint32_t MapRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
}

// Points the rig's mouse at the next swatch.
void AimAtNextSwatch(Editor& ed, int* swatch) {
  const Rect& r = ed.layout.SwatchRects[static_cast<std::size_t>(*swatch)];
  *swatch = (*swatch + kSwatchStep) % 256;
  ed.input.MouseX = static_cast<std::int16_t>(MidX(r));
  ed.input.MouseY = static_cast<std::int16_t>(MidY(r));
}

// SelectSwatch's drawing: the old outline off, the readouts, the sample.
void SwatchDrawing(benchmark::State& state, bool cold) {
  BenchRig rig;
  Editor& ed = rig.ed();
  CacheFlood flood(cold);
  Samples samples;
  int swatch = 0;
  for (auto _ : state) {
    AimAtNextSwatch(ed, &swatch);
    flood.Run();
    samples.Time(state, [&] { SelectSwatch(ed, ed.input.MouseX, ed.input.MouseY); });
  }
  samples.Report(state, 0);
}

// The window view's plan of a swatch pick's changes in a 1280 x 960 window,
// right after the drawing.
void PlanAfterSwatch(benchmark::State& state, bool cold) {
  BenchRig rig;
  Editor& ed = rig.ed();
  const platform::Display& display = ed.kit.display();
  const platform::MapColour map = MapRgb;
  platform::WindowView view;
  view.Plan(display, kWindowWidth, kWindowHeight, 4, map);
  CacheFlood flood(cold);
  Samples samples;
  int swatch = 0;
  std::size_t rects = 0;
  std::size_t pixels = 0;
  for (auto _ : state) {
    AimAtNextSwatch(ed, &swatch);
    flood.Run();
    SelectSwatch(ed, ed.input.MouseX, ed.input.MouseY);
    samples.Time(state, [&] { view.Plan(display, kWindowWidth, kWindowHeight, 4, map); });
    rects += view.changed_rects().size();
    for (const platform::ViewRect& band : view.changed_rects()) {
      pixels += static_cast<std::size_t>(band.w) * static_cast<std::size_t>(band.h);
    }
  }
  const auto plans = static_cast<std::size_t>(state.iterations());
  state.SetLabel(std::to_string(rects / plans) + " bands a plan, " +
                 std::to_string(pixels / plans) + " window pixels");
  samples.Report(state, 0);
}

// The window view's conversion of a swatch pick's bands, right after the
// plan, as the X11 backend sends them: each band's colours counted, then a
// band of two colours converted to a bitmap and one of more to window
// pixels, a strip at a time into one strip of memory (a band of one colour
// goes as a fill and needs no conversion).
void DrawAfterSwatch(benchmark::State& state, bool cold) {
  BenchRig rig;
  Editor& ed = rig.ed();
  const platform::Display& display = ed.kit.display();
  const platform::MapColour map = MapRgb;
  platform::WindowView view;
  view.Plan(display, kWindowWidth, kWindowHeight, 4, map);
  CacheFlood flood(cold);
  std::vector<std::uint8_t> strip(kStripBytes);
  Samples samples;
  int swatch = 0;
  for (auto _ : state) {
    AimAtNextSwatch(ed, &swatch);
    flood.Run();
    SelectSwatch(ed, ed.input.MouseX, ed.input.MouseY);
    view.Plan(display, kWindowWidth, kWindowHeight, 4, map);
    samples.Time(state, [&] {
      for (const platform::ViewRect& band : view.changed_rects()) {
        std::array<std::uint32_t, 2> colours{};
        const int count = view.PartColours(band, &colours);
        if (count == 1) continue;
        const int pitch =
            count == 2 ? (band.w + kBitmapPad - 1) / kBitmapPad * (kBitmapPad / 8) : band.w * 4;
        const int rows = std::max(1, static_cast<int>(kStripBytes) / pitch);
        for (int y = band.y; y < band.y + band.h; y += rows) {
          const platform::ViewRect part{band.x, y, band.w, std::min(rows, band.y + band.h - y)};
          if (count == 2) {
            view.DrawBits(part, colours[1], true, strip.data(), pitch);
          } else {
            view.Draw(part, strip.data(), pitch);
          }
          benchmark::DoNotOptimize(strip.data());
        }
      }
    });
  }
  samples.Report(state, 0);
}

}  // namespace

void RegisterPresentBenchmarks() {
  // Cold samples are counted: each costs a flood of the caches untimed.
  auto add = [](const std::string& name, bool cold, auto&& body) {
    auto* bench = benchmark::RegisterBenchmark(name.c_str(), std::forward<decltype(body)>(body));
    bench->UseManualTime()->Unit(benchmark::kMicrosecond);
    if (cold) bench->Iterations(kColdSamples);
  };
  for (const bool cold : {false, true}) {
    const std::string caches = cold ? " (caches filled by other work)" : " (warm caches)";
    add("swatch pick's drawing" + caches, cold,
        [cold](benchmark::State& state) { SwatchDrawing(state, cold); });
    add("window plan after a swatch pick" + caches, cold,
        [cold](benchmark::State& state) { PlanAfterSwatch(state, cold); });
    add("window drawing of a swatch pick's bands" + caches, cold,
        [cold](benchmark::State& state) { DrawAfterSwatch(state, cold); });
  }
}

}  // namespace brixo::bench
