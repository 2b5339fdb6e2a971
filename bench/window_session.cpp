// One editor window driven from outside: idle cost, click to screen, a
// freehand stroke, peak memory, and the end on a signal inside a dialog.
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

#include "process_bench.h"
#include "table.h"

namespace brixo::bench {

namespace {

constexpr long kBudgetRssKb = 12 * 1024;
constexpr int kStrokeSamples = 1000;

// Screen layout of the editor the probe aims at: the swatch panel (4 x 64
// swatches of 7 pixels from (472, 15)), the edit grid (cells of 4 pixels
// from (0, 0)) and the yes/no box over the top of the preview at (538, 77).
constexpr int kSwatchX = 472, kSwatchY = 15, kSwatchSize = 7;
constexpr int kPreviewX = 538, kPreviewY = 77;
// The middle of the colour sample box left of the swatches, which shows the
// chosen colour (the box spans 446..468 x 128..152).
constexpr int kSampleX = 453, kSampleY = 136, kSampleSize = 9;

int SwatchMidX(int swatch) { return kSwatchX + kSwatchSize * (swatch % 4) + 3; }
int SwatchMidY(int swatch) { return kSwatchY + kSwatchSize * (swatch / 4) + 3; }

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Root rectangle of screen rectangle (x1, y1)-(x2, y2), inclusive.
std::vector<std::uint32_t> GrabScreen(const XProbe& x, const EditorWindow& w, int x1, int y1,
                                      int x2, int y2) {
  return x.Grab(w.view_x + x1 * w.scale, w.view_y + y1 * w.scale, (x2 - x1 + 1) * w.scale,
                (y2 - y1 + 1) * w.scale);
}

void Click(const XProbe& x, const EditorWindow& w, int sx, int sy) {
  x.MoveTo(w.RootX(sx), w.RootY(sy));
  x.Button(1, true);
  x.Button(1, false);
  x.Sync();
}

// Idle CPU over the given seconds, as a row.
void IdleRow(const Child& child, int seconds, const std::string& where) {
  const long before = child.CpuTicks();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const long ticks = child.CpuTicks() - before;
  PrintRow({"idle CPU, " + std::to_string(seconds) + " s " + where,
            std::to_string(ticks) + " ticks (utime+stime)", "0 ticks", Verdict(ticks == 0)});
}

// From a press at root (x, y) to the first change read back from the root
// rectangle (gx, gy, gw, gh), polled with XGetImage as fast as the server
// answers; nothing when it did not change within a second. The pointer is
// moved there first and left to settle, and the button released after.
std::optional<double> PressToChange(const XProbe& x, int root_x, int root_y, int gx, int gy, int gw,
                                    int gh) {
  x.MoveTo(root_x, root_y);
  x.Sync();
  Pause(40);  // the motion handled and the client waiting again
  const std::vector<std::uint32_t> before = x.Grab(gx, gy, gw, gh);
  const Clock::time_point pressed = Clock::now();
  x.Button(1, true);
  std::optional<double> ms;
  while (Clock::now() - pressed < std::chrono::seconds(1)) {
    if (x.Grab(gx, gy, gw, gh) != before) {
      ms = Ms(Clock::now() - pressed);
      break;
    }
  }
  x.Button(1, false);
  x.Sync();
  Pause(40);
  return ms;
}

// Where the reference windows lie on the root window (clear of the
// editor's window at every scale on the bench's screen, one below the
// other) and the part of each read back, as large as a swatch's sample at
// scale 2.
constexpr int kReferenceAt = 40, kReferenceSize = 64, kReferenceGap = 100, kReferenceGrab = 18;

// Clicks swatches one after another, each followed by a click on each
// reference window; each time from the press to the first changed pixel read
// back from the server (the editor's colour sample box, the reference's
// middle). A reference with a budget gives the editor's figure a ratio
// to meet.
void ClickRows(const XProbe& x, const EditorWindow& w, const Child& child, int trials, int cpu,
               const std::vector<ClickReference>& references) {
  struct Measured {
    const ClickReference* what;
    std::unique_ptr<ReferenceWindow> window;
    std::vector<double> ms;
    int mid = 0;
  };
  std::vector<Measured> measured;
  for (std::size_t i = 0; i < references.size(); ++i) {
    const int at = kReferenceAt + static_cast<int>(i) * kReferenceGap;
    measured.push_back(Measured{&references[i],
                                std::make_unique<ReferenceWindow>(
                                    x, kReferenceAt, at, kReferenceSize, cpu, references[i].kind),
                                {},
                                at + kReferenceSize / 2});
  }
  std::vector<double> ms;
  int missed = 0;
  const long written_before = child.WrittenBytes();
  for (int i = 0; i < trials; ++i) {
    const int swatch = i % 2 == 0 ? 40 + (i % 16) : 200 - (i % 16);
    const int sx = SwatchMidX(swatch), sy = SwatchMidY(swatch);
    const auto took =
        PressToChange(x, w.RootX(sx), w.RootY(sy), w.view_x + kSampleX * w.scale,
                      w.view_y + kSampleY * w.scale, kSampleSize * w.scale, kSampleSize * w.scale);
    if (took) {
      ms.push_back(*took);
    } else {
      ++missed;
    }
    for (Measured& m : measured) {
      if (!m.window->ok()) continue;
      const int mid_x = kReferenceAt + kReferenceSize / 2;
      const auto reference_took =
          PressToChange(x, mid_x, m.mid, mid_x - kReferenceGrab / 2, m.mid - kReferenceGrab / 2,
                        kReferenceGrab, kReferenceGrab);
      if (reference_took) m.ms.push_back(*reference_took);
    }
  }
  const long written = child.WrittenBytes() - written_before;
  for (const Measured& m : measured) {
    const std::string figure = "click to first changed pixel, " + m.what->name +
                               " that only fills itself, in turn with the editor's";
    if (!m.window->ok() || m.ms.empty()) {
      PrintRow({figure, "-", "-", "not measured: the window did not show"});
      continue;
    }
    PrintRow({figure,
              FormatMs(Median(m.ms)) + " median of " + std::to_string(m.ms.size()) + ", " +
                  MiddleHalf(m.ms),
              "-", "info"});
  }
  const double median = Median(ms);
  std::string result =
      FormatMs(median) + " median of " + std::to_string(ms.size()) + ", " + MiddleHalf(ms);
  if (missed > 0) result += ", " + std::to_string(missed) + " never changed";
  PrintRow({"click on a swatch to first changed pixel of the colour sample (XTest, XGetImage)",
            result, "-", missed == 0 ? "info" : "FAILED"});
  if (written_before >= 0 && trials > 0) {
    PrintRow({"  bytes the editor wrote (to the X server) per click: its motion, press and release",
              std::to_string(written / trials) + " bytes", "-", "info"});
  }
  for (const Measured& m : measured) {
    if (m.what->budget_ratio <= 0 || m.ms.empty() || ms.empty()) continue;
    const double reference = Median(m.ms);
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.2f x", median / reference);
    char budget[32];
    std::snprintf(budget, sizeof budget, "<= %.1f x", m.what->budget_ratio);
    PrintRow({"  the same against " + m.what->name, ratio, budget,
              Verdict(missed == 0 && median <= m.what->budget_ratio * reference)});
  }
}

// The cell of stroke sample i, back and forth along rows 10 on.
int StrokeCell(int i) {
  const int row = 10 + i / 99;
  const int step = i % 99;
  return row * 99 + (row % 2 == 0 ? step : 98 - step);
}

// A press, 999 motions over neighbouring cells and a release, sent as fast
// as XTest takes them; then every sample's cell must show the colour.
void StrokeRow(const XProbe& x, const EditorWindow& w) {
  const int swatch = 44;
  Click(x, w, SwatchMidX(swatch), SwatchMidY(swatch));
  Pause(100);
  const std::uint32_t colour = GrabScreen(x, w, SwatchMidX(swatch), SwatchMidY(swatch),
                                          SwatchMidX(swatch), SwatchMidY(swatch))[0];
  auto cell_x = [](int cell) { return 4 * (cell % 99) + 2; };
  auto cell_y = [](int cell) { return 4 * (cell / 99) + 2; };
  x.MoveTo(w.RootX(cell_x(StrokeCell(0))), w.RootY(cell_y(StrokeCell(0))));
  x.Button(1, true);
  for (int i = 1; i < kStrokeSamples; ++i) {
    x.MoveTo(w.RootX(cell_x(StrokeCell(i))), w.RootY(cell_y(StrokeCell(i))));
  }
  const Clock::time_point last_motion = Clock::now();
  x.Button(1, false);
  x.Sync();
  // The last sample's cell, read back until it shows the colour.
  const int last = StrokeCell(kStrokeSamples - 1);
  std::optional<double> last_ms;
  while (Clock::now() - last_motion < std::chrono::seconds(2)) {
    if (GrabScreen(x, w, cell_x(last), cell_y(last), cell_x(last), cell_y(last))[0] == colour) {
      last_ms = Ms(Clock::now() - last_motion);
      break;
    }
  }
  Pause(500);
  const std::vector<std::uint32_t> grid = GrabScreen(x, w, 0, 0, 395, 395);
  const int stride = 396 * w.scale;
  int painted = 0;
  for (int i = 0; i < kStrokeSamples; ++i) {
    const int cell = StrokeCell(i);
    const int px = cell_x(cell) * w.scale + w.scale / 2;
    const int py = cell_y(cell) * w.scale + w.scale / 2;
    if (grid[static_cast<std::size_t>(py * stride + px)] == colour) ++painted;
  }
  PrintRow({"freehand in the window: 1,000 XTest motions, button held",
            std::to_string(painted) + "/" + std::to_string(kStrokeSamples) + " cells painted",
            "every sample", Verdict(painted == kStrokeSamples)});
  PrintRow({"  last motion sent to the last cell shown",
            last_ms ? FormatMs(*last_ms) : "never shown", "-", last_ms ? "info" : "FAILED"});
}

// Opens the Quit box with Esc; true when the box came up.
bool OpenDialog(const XProbe& x, const EditorWindow& w) {
  const std::vector<std::uint32_t> before =
      GrabScreen(x, w, kPreviewX + 2, kPreviewY + 2, kPreviewX + 98, kPreviewY + 30);
  x.MoveTo(w.RootX(300), w.RootY(300));
  x.Key("Escape");
  x.Sync();
  for (int i = 0; i < 50; ++i) {
    Pause(10);
    if (GrabScreen(x, w, kPreviewX + 2, kPreviewY + 2, kPreviewX + 98, kPreviewY + 30) != before) {
      Pause(100);  // the box drawn and the editor waiting for the answer
      return true;
    }
  }
  return false;
}

void RssRow(const Child& child, const std::string& label, bool budget) {
  const long hwm = child.StatusKb("VmHWM");
  // What is resident now, by kind: the process's own memory, pages of the
  // files it maps (libraries, mostly shared with every other program that
  // uses them), and shared memory that the X server reads the window from.
  auto mib = [&child](const char* field) {
    return static_cast<double>(child.StatusKb(field)) / 1024.0;
  };
  char measured[160];
  std::snprintf(measured, sizeof measured,
                "%.1f MiB (now %.1f MiB own, %.1f MiB mapped files, %.1f MiB shared window memory)",
                static_cast<double>(hwm) / 1024.0, mib("RssAnon"), mib("RssFile"), mib("RssShmem"));
  PrintRow({"peak RSS (VmHWM) in a window, " + label, measured, budget ? "< 12 MiB" : "-",
            budget ? Verdict(hwm > 0 && hwm < kBudgetRssKb) : "info"});
}

}  // namespace

EditorWindow FitWindow(const WindowBox& box) {
  EditorWindow w;
  w.box = box;
  w.scale = std::max(1, std::min(box.width / 640, box.height / 480));
  w.view_x = box.x + (box.width - 640 * w.scale) / 2;
  w.view_y = box.y + (box.height - 480 * w.scale) / 2;
  return w;
}

bool WaitForPicture(const XProbe& x, const EditorWindow& w, Clock::time_point deadline) {
  // The Quit button, drawn in the panel colours by start-up.
  while (Clock::now() < deadline) {
    for (const std::uint32_t pixel :
         GrabScreen(x, w, kPreviewX - 33, kPreviewY + 90, kPreviewX - 26, kPreviewY + 97)) {
      if (pixel != 0) return true;
    }
    Pause(1);
  }
  return false;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void RunWindowSession(const ProcessOptions& options, const std::string& folder, XProbe& x,
                      const std::vector<std::string>& extra_args, const std::string& label_base,
                      const WindowPath& path) {
  const bool full = extra_args.empty();
  const std::string rss_label = label_base + ", " + path.name;
  std::vector<std::string> argv{options.brixo};
  argv.insert(argv.end(), extra_args.begin(), extra_args.end());
  x.Flush();
  Child child(argv, folder, path.env, options.child_cpu);
  const auto mapped = x.WaitForMap(kWindowTitle, Clock::now() + std::chrono::seconds(10));
  if (!mapped) {
    PrintRow({"window session " + rss_label, "-", "-", "FAILED: no window"});
    return;
  }
  const EditorWindow w = FitWindow(mapped->first);
  if (!WaitForPicture(x, w, Clock::now() + std::chrono::seconds(5))) {
    PrintRow({"window session " + rss_label, "-", "-", "FAILED: nothing drawn"});
    return;
  }
  const std::string label = rss_label + " (" + std::to_string(w.box.width) + " x " +
                            std::to_string(w.box.height) + " window)";
  Pause(1000);
  if (full) IdleRow(child, options.idle_seconds, "in the main loop");
  ClickRows(x, w, child, full ? options.clicks : 10, options.child_cpu, path.references);
  if (full) StrokeRow(x, w);
  if (!OpenDialog(x, w)) {
    PrintRow({"window session " + rss_label, "-", "-", "FAILED: the Quit box did not open"});
    return;
  }
  if (full) IdleRow(child, options.idle_seconds, "in an open dialog");
  RssRow(child, label, path.rss_budget);
  ::kill(child.pid(), SIGINT);
  const Clock::time_point sent = Clock::now();
  const auto status = child.WaitExit(sent + std::chrono::seconds(5));
  if (full) {
    const bool clean = status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    PrintRow({"SIGINT to exit, in a dialog, after the session",
              status ? FormatMs(Ms(child.ended() - sent)) : "still running after 5 s", "< 100 ms",
              clean ? Verdict(Ms(child.ended() - sent) < 100) : "FAILED: unclean exit"});
  }
}

}  // namespace brixo::bench
