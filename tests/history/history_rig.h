// Folders and scripts shared by the undo and recovery checks: a working
// folder with two packs, a palette file and a frame file, the Save that
// writes the work back, and a run of the editor in such a folder.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "reliability/child_run.h"

namespace brixo::test {

// Writes 1.PAC, 2.PAC, COLOURS.PAL and SPRITE.FME into `dir`.
void FillWorkingFolder(const std::string& dir);

// The first lines of every script: a mouse event first (start-up's key
// polls leave the script alone) and colour 2.
inline constexpr char kScriptStart[] = "move 300 300\nclick 490 20\n";
// Save under the same number, the title kept, over the old file.
inline constexpr char kSaveScript[] =
    "click 615 37\nmove 580 120\npress 560 100 left\nkey Enter\nrelease\nmove 580 120\n"
    "click 560 100\nmove 300 300\n";

// Runs the editor headless in `dir` on `script` (written to `script_name`
// beside the working folder), with `extra` arguments after the script.
ChildResult RunScript(const std::string& dir, const std::string& script_path,
                      const std::string& script, const std::vector<std::string>& extra = {});

// Every .PAC file of a folder by name.
std::map<std::string, std::string> Packs(const std::string& dir);

}  // namespace brixo::test
