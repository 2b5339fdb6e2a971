// The whole-process figures: the editor binary started as a child, in a
// window on the X display of $DISPLAY (Xvfb under tools/bench.sh) or
// headless, measured from outside.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "proc_probe.h"
#include "x_probe.h"

namespace brixo::bench {

inline constexpr char kWindowTitle[] = "VELDRAKE Brixo 95";

struct ProcessOptions {
  std::string brixo;        // the editor binary
  std::string demo;         // a folder whose packs are copied into the pack folder
  int headless_runs = 200;  // headless start-to-exit runs
  int start_runs = 40;      // window start-up runs
  int clicks = 60;          // click-to-screen trials
  int idle_seconds = 10;    // each idle measurement
  int signal_runs = 3;      // runs per signal and place
  int child_cpu = -1;       // the CPU of every measured process (the probe has its own)
};

// A started editor window and where its 640 x 480 screen lies on the root
// window.
struct EditorWindow {
  WindowBox box;
  int scale = 1;   // window pixels per screen pixel
  int view_x = 0;  // root position of screen pixel (0, 0)
  int view_y = 0;
  // Root coordinates of the middle of screen pixel (x, y).
  int RootX(int x) const { return view_x + x * scale + scale / 2; }
  int RootY(int y) const { return view_y + y * scale + scale / 2; }
};

// Where the screen lies in a mapped window (the view the backend fits in).
EditorWindow FitWindow(const WindowBox& box);

// Waits until the window shows the panel (a non-black pixel in the Quit
// button); false at the deadline.
bool WaitForPicture(const XProbe& x, const EditorWindow& w, Clock::time_point deadline);

// Milliseconds between two times.
double Ms(Clock::duration d);

// The figures that need one long window session: idle CPU in the main loop
// and in a dialog, click to screen, a freehand stroke, peak memory and the
// end on SIGINT in a dialog. Rows printed as measured. The click row comes
// with the same figure for windows that do nothing but repaint
// (ReferenceWindow), their clicks taken in turn with the editor's so that
// all meet the same machine: the part of the editor's figure that is not
// the editor's, and the ratio of the two.
//
// `path` says which of the window's drawing paths the session measures.
struct ClickReference {
  ReferenceWindow::Kind kind;
  std::string name;         // "a bare X window", "a plain SDL program ..."
  double budget_ratio = 0;  // the editor's click at most this many times the reference's; 0: none
};
struct WindowPath {
  std::string name;                        // "X11 path", "SDL path (BRIXO_X11=off)"
  std::vector<std::string> env;            // added to the editor's environment
  std::vector<ClickReference> references;  // clicked in turn with the editor
  bool rss_budget = false;                 // whether the peak RSS has a budget
};
void RunWindowSession(const ProcessOptions& options, const std::string& folder, XProbe& x,
                      const std::vector<std::string>& extra_args, const std::string& label_base,
                      const WindowPath& path);

}  // namespace brixo::bench
