// The panel commands on whole packs, and choosing a pack by its number.
#pragma once

#include "files/file_io.h"
#include "state/editor.h"

namespace brixo {

// Moves FileNumber (at least one step, at most 200) up or down to the next
// number whose pack file exists, wrapping 200 -> 1 and 1 -> 200;
// on a find FoundPacNumber is set and the file's title read into FileTitle.
// Without any pack file FileNumber ends at the last number tried. A title
// that cannot be read is reported unless `report` is kQuiet (start-up, whose
// ReadPacFile reads the same file next and reports it once).
void StepPacNumber(Editor& ed, Step step, FailureReport report = FailureReport::kShow);
// Moves FileNumber upwards (wrapping) to the next number without a pack file,
// sets FoundPacNumber, blanks FileTitle and shows both in the panel. false,
// with nothing changed or drawn, when all 200 numbers have a file.
bool NextFreePacNumber(Editor& ed);
// The title entry of Save: accepted with Enter it sets FileTitle and PacTitle.
void EditPacTitle(Editor& ed);

// The commands of the Load, Save, New and FileNum buttons; the main loop draws their
// highlighted labels.
void LoadCommand(Editor& ed);
void SaveCommand(Editor& ed);
void NewCommand(Editor& ed);
// File Num: upwards on a left click, downwards on a right click.
void FileNumCommand(Editor& ed, Step step);

}  // namespace brixo
