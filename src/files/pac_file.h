// Pack files: title, frame records holding block images, and the palette.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "files/file_io.h"
#include "format/palette.h"
#include "state/editor.h"

namespace brixo {

// The palette rule for every palette read from a file: the palette the 768
// bytes hold into PaletteBytes, entries 254/255 to SavedUiEntries,
// UiColourBytes over them, all 256 DAC entries set.
void ApplyFilePalette(Editor& ed, std::span<const std::uint8_t, format::kPaletteBytes> bytes);

// Sets the extent fields and BlockLastWord of CurrentFrame's record from the
// used cells of WorkGrid and flashes the extent's outline on the edit grid
// (leaving the grid as it was). Without a used cell the fields keep their values.
void MeasureFrameExtent(Editor& ed);
// The same measurement without the flash; false when WorkGrid has no used cell.
bool SetFrameExtent(Editor& ed);

// Writes the pack to the file of FileNumber: into a temporary file beside it,
// which then replaces the old pack in one step, so a failed save leaves the
// old pack as it was and no temporary file behind. Frames pass through the
// preview square; CurrentFrame is shown again afterwards. true on success (on
// failure the message box has said why).
bool WritePacFile(Editor& ed);

// The number of the pack file a search found (FileNumber then stands on it),
// or nothing when the search found none.
using FoundPacNumber = std::optional<std::int16_t>;

// With a found pack: reads the file of FileNumber into the slots (which the
// caller has emptied), PacTitle, FrameCount and the palette, and shows slot
// 1. Without one: the start-up palette. Both end with the current colour's
// levels taken from the palette. Run at start-up: a pack that cannot be read
// fills no slot, the message box says why, and the start-up palette is taken
// as if there were no pack.
void ReadPacFile(Editor& ed, FoundPacNumber found);

// The pack file of FileNumber held in memory (at most the largest pack's
// bytes from its start, and its last 768 bytes), or nothing when it cannot be
// read (the message box has said why). Lets Load read before it empties slots.
std::optional<FileImage> ReadPacImage(Editor& ed);

// The pack reader's work on a file held in memory: title, palette, frame
// records into their slots; records that do not fit this editor are skipped,
// and a pack cut short (or with skipped records) says so in the message box.
void LoadPacImage(Editor& ed, const FileImage& image);

}  // namespace brixo
