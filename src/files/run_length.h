// Decoder of the run-length coded column form of frame files.
#pragma once

#include <cstdint>
#include <span>

#include "state/editor.h"

namespace brixo {

// Draws the coded picture into the preview square. `file` is the whole file;
// w and h are already limited to 98, l is the coded size with its table.
void DecodeFmeColumns(Editor& ed, std::span<const std::uint8_t> file, int w, int h, int l);

}  // namespace brixo
