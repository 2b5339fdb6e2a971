#include "files/pack_commands.h"

namespace brixo {

void StepPacNumber(Editor&) {}
void NextFreePacNumber(Editor&) {}
void EditPacTitle(Editor&) {}
void LoadCommand(Editor&) {}
void SaveCommand(Editor&) {}
void NewCommand(Editor&) {}
void FileNumCommand(Editor&, bool) {}

}  // namespace brixo
