// The panel commands on whole packs, and choosing a pack by its number.
#pragma once

#include "state/editor.h"

namespace brixo {

void StepPacNumber(Editor& ed);
void NextFreePacNumber(Editor& ed);
void EditPacTitle(Editor& ed);

void LoadCommand(Editor& ed);
void SaveCommand(Editor& ed);
void NewCommand(Editor& ed);
// File Num: upwards on a left click, downwards (`down`) on a right click.
void FileNumCommand(Editor& ed, bool down);

}  // namespace brixo
