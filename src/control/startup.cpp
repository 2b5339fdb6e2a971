// Start-up, the run of the main loop, and shutdown.
#include "control/startup.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "control/main_loop.h"
#include "files/fme_file.h"
#include "files/pac_file.h"
#include "files/pack_commands.h"
#include "files/pal_file.h"
#include "history/history.h"
#include "history/recovery.h"
#include "screen/geometry.h"
#include "screen/panel.h"
#include "store/frame_store.h"
#include "sysdetec/detect_machine.h"

namespace brixo {

namespace {

// Below this many free bytes on the current drive start-up warns.
constexpr std::uint64_t kLowDiskBytes = 2'000'000;

// Every array of the register, all elements 0, as start-up creates them.
void CreateArrays(Editor& ed) {
  ed.layout.ColourColumnRects.fill(ColumnRect{});
  ed.store.BlockBuffer.fill(0);
  std::fill(ed.grid.WorkGrid.begin(), ed.grid.WorkGrid.end(), std::int16_t{0});
  std::fill(ed.layout.CellRects.begin(), ed.layout.CellRects.end(), Rect{});
  ed.store.FrameInfo.fill(SlotRecord{});
  ed.layout.ButtonRects.fill(Rect{});
  ed.layout.SwatchRects.fill(Rect{});
  ed.dialog.DialogSaveBuffer.fill(0);
}

// The two refusal lines are printed over the start of the machine report.
[[noreturn]] void RefuseSmallVideoMemory(Editor& ed) {
  platform::Console& console = ed.kit.console();
  console.MoveCursor(1, 1);
  console.PrintLine("NOT ENOUGH VID MEMORY TO RUN");
  console.PrintLine("I detect that you have " + std::to_string(ed.program.VideoMemoryKB) +
                    "k bytes of vid memory");
  EndProgram(0);
}

// Warns on the console when the current drive is nearly full; start-up goes
// on at once, so the lines show only until the graphics mode replaces them.
void WarnLowDiskSpace(Editor& ed) {
  const std::uint64_t free_bytes = ed.kit.FreeDiskBytes();
  if (free_bytes < kLowDiskBytes) {
    ed.kit.console().PrintLine("[Low Drive Space]");
    ed.kit.console().PrintLine(std::to_string(free_bytes) + " Bytes Free");
  }
}

// A frame or palette file the editor was opened on is read as Load FME to
// Frame or PAL reads it once its name is confirmed, and can be undone; a
// file that cannot be read says so in the message box.
void LoadOpenedFile(Editor& ed, const OpenedFile& opened) {
  if (opened.frame.empty() && opened.palette.empty()) return;
  BeginChange(ed);
  if (!opened.frame.empty()) {
    ed.files.FmeName = opened.frame;
    ReadFmeFile(ed);
  }
  if (!opened.palette.empty()) {
    ed.files.PalName = opened.palette;
    ReadPalFile(ed);
  }
  EndChange(ed);
}

}  // namespace

void AssignStartValues(Editor& ed) {
  ed.anim.AnimEnd = 32;
  ed.anim.AnimStart = 1;
  ed.layout.CellSize = 4;
  ed.layout.GridColumns = 99;
  ed.anim.AnimDelay = 8;
  ed.files.FileNumber = 0;
  ed.grid.GridLinesOn = 0;
  ed.anim.AnimLoops = 3;
  ed.layout.PreviewHeight = 99;
  ed.layout.PreviewWidth = 99;
  ed.colour.MarkedSwatch = -1;
  ed.store.InsertTarget = 1;
  ed.files.PalName = "RIDAVIZ";
  ed.layout.SwatchOrigin = Point{472, 15};
  ed.layout.PreviewOrigin = Point{538, 77};
  ed.layout.SwatchSize = 7;
  ed.layout.GridRows = 99;
}

void Startup(Editor& ed) { Startup(ed, OpenedFile{}); }

void Startup(Editor& ed, const OpenedFile& opened) {
  platform::Kit& kit = ed.kit;
  CreateArrays(ed);
  AssignStartValues(ed);
  DetectMachine(ed);
  if (ed.program.VideoMemoryClass < 2) RefuseSmallVideoMemory(ed);
  kit.console().PrintLine("Running in 640 x 480 mode");
  kit.console().PrintLine("Allocating XMS");
  AllocateFrameStore(ed);
  InitFrameStore(ed);
  WarnLowDiskSpace(ed);
  // The mode switch's result is not tested: the emulated display always sets
  // the mode.
  [[maybe_unused]] const int mode_result = kit.SetMode640();
  platform::PaletteArray dac{};
  kit.PaletteGet(dac, 0, 255);
  ed.colour.PaletteBytes = dac;
  BuildScreenTables(ed);
  // ReadPacFile reads the pack just found and reports a failure to read it;
  // the title read must not report the same failure first.
  // A pack opened from the desktop: the upward search finds it first.
  if (opened.pack > 0) ed.files.FileNumber = static_cast<std::int16_t>(opened.pack - 1);
  StepPacNumber(ed, Step::kUp, FailureReport::kQuiet);
  DrawPanel(ed);
  // From the start pack's message box (a pack that cannot be read) and the
  // recovery question on, input that has run out or a stop signal ends the
  // run; the recovery file is left for the next start.
  kit.host().AllowEndOfInput();
  ReadPacFile(ed);
  DrawColourPanel(ed);
  kit.MouseEnter();
  OfferRecovery(ed);
  LoadOpenedFile(ed, opened);
}

void Shutdown(Editor& ed) {
  FreeFrameStore(ed);
  FatalExit(ed);
}

int RunEditor(Editor& ed) { return RunEditor(ed, OpenedFile{}); }

int RunEditor(Editor& ed, const OpenedFile& opened) {
  try {
    try {
      Startup(ed, opened);
      MainLoop(ed);
      DiscardRecovery(ed);
      Shutdown(ed);
    } catch (const platform::InputClosed&) {
      // The input has ended for good (script used up, session closed): the
      // run ends the way a confirmed Quit does, but the unsaved work stays
      // in the recovery file, a stroke still held down included.
      EndRun(ed);
      FlushRecovery(ed);
      Shutdown(ed);
    }
  } catch (const platform::ProgramExit& exit) {
    return exit.status;
  }
  return 0;  // not reached: Shutdown always ends the program
}

}  // namespace brixo
