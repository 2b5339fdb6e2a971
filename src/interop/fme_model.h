// Single-frame files as plain values: decoded as the editor's reader places
// them on an empty frame, encoded as the editor's writer lays them out.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "interop/pack_model.h"

namespace brixo::interop {

// Decodes a frame file onto an empty frame. Raw files (compression word 0):
// W columns of H bytes, each column from the bottom up, placed at the top left
// corner; the data is cut into columns by the header's H also when H is 99.
// Coded files: the run-length columns, centred and limited to 98 x 98 as the
// editor decodes them, pixels outside the frame left out. Nothing (and *error
// set) for a file shorter than its header, a raw size outside 0..99 or raw data
// shorter than W x H bytes.
std::optional<Frame> DecodeFme(std::span<const std::uint8_t> bytes, std::string* error);

// The bytes of the raw frame file the editor writes for this frame: the
// header with W and H of the used extent, the extent's columns from left to
// right, each from the bottom up, then zero bytes up to the stored block size.
// The frame must have a used cell.
std::vector<std::uint8_t> EncodeFme(const Frame& frame);

}  // namespace brixo::interop
