// The run-length coded column form of frame files, drawn into the preview square.
#pragma once

#include <cstdint>
#include <span>

#include "state/editor.h"

namespace brixo {

// Draws the coded picture (decoded by the format layer) into the preview
// square: centred, only the pixels the data carries. `file` is the whole
// file; w and h are already limited to 98, l is the coded size with its table.
void DecodeFmeColumns(Editor& ed, std::span<const std::uint8_t> file, int w, int h, int l);

}  // namespace brixo
