// Start-up, the run of the main loop, and shutdown.
#pragma once

#include <string>

#include "state/editor.h"

namespace brixo {

// What the editor was opened on in the current directory, besides the folder.
struct OpenedFile {
  // 1..200, a pack the caller has seen in the current directory: the pack
  // search starts just below that number, so File Num stops on it and that
  // pack is loaded; 0 searches from the lowest number.
  int pack = 0;
  // A frame file's name without ".FME": drawn onto the current frame and
  // stored in its slot, as Load FME to Frame does; "" for none.
  std::string frame;
  // A palette file's name without ".PAL": read as the palette, as PAL does;
  // "" for none.
  std::string palette;
};

// Gives the register its start values in the order start-up assigns them.
void AssignStartValues(Editor& ed);
// From program entry to the first pass of the main loop.
void Startup(Editor& ed);
// The same, on `opened`: its pack is the one loaded; its frame or palette
// file is loaded after the recovery question, as one step of the work.
void Startup(Editor& ed, const OpenedFile& opened);
// After the main loop: releases the store and leaves through FatalExit.
[[noreturn]] void Shutdown(Editor& ed);
// Start-up, main loop, shutdown; returns the exit status.
int RunEditor(Editor& ed);
// The same, starting on `opened` as Startup does.
int RunEditor(Editor& ed, const OpenedFile& opened);

}  // namespace brixo
