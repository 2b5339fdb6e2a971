// Single-frame files.
#pragma once

#include <cstddef>

#include "files/pac_format.h"
#include "state/editor.h"

namespace brixo {

// The most a frame file is read: its header and the largest coded data its
// 16-bit size field can announce (raw data of a 99 x 99 frame is less).
inline constexpr std::size_t kLargestFmeBytes = kFmeHeaderBytes + 32767;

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
