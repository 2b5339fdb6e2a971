// Single-frame files.
#pragma once

#include "format/fme.h"
#include "state/editor.h"

namespace brixo {

// Draws the pixels a frame file carries into the preview square in the
// file's order (set mode, 0 included); every other pixel keeps its colour.
void DrawFrameLayer(Editor& ed, const format::FrameLayer& layer);

// Writes CurrentFrame to FmeName.FME when its slot is in use (else nothing):
// the frame is turned a quarter turn clockwise, its extent captured from the
// preview square and written raw, column by column from the bottom up, over
// the start of the file; then turned back. A failed write says so in the
// message box; the frame stands as before either way.
void WriteFmeFile(Editor& ed);
// Draws FmeName.FME over the preview square (raw data from the top left
// corner, coded data centred), takes the square into WorkGrid and stores it in
// the current slot. A file that cannot be read changes nothing; one cut short
// draws what it holds and says so.
void ReadFmeFile(Editor& ed);
// The Extract to .FME and Load FME to Frame commands: name entry, question,
// then the writer or the reader. The main loop draws their highlighted labels.
void ExtractFmeCommand(Editor& ed);
void LoadFmeCommand(Editor& ed);

}  // namespace brixo
