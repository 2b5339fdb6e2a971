// Pack files read as the editor reads them: the title and records from the
// file's start, the palette from its end, and never more than a pack of 32
// frames can hold, however long the file is.
#pragma once

#include <optional>
#include <string>

#include "interop/pack_reading.h"

namespace brixo::interop {

// Reads and decodes the pack file at `path` (DecodePack). A file longer than
// the largest pack (its records of 32 frames and the palette) is read only
// as far as those records reach, and its last 768 bytes as the palette; its
// reading then names that in `problems`. Nothing, with *error set, when the
// file cannot be read or is too short for a pack.
std::optional<PackReading> ReadPackFile(const std::string& path, std::string* error);

}  // namespace brixo::interop
