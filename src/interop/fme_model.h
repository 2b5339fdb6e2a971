// Single-frame files as plain values for the converters: the format layer's
// frame file, decoded onto an empty frame, with its refusals told in sentences.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/fme.h"
#include "interop/pack_reading.h"

namespace brixo::interop {

// Decodes a frame file onto an empty frame, as the editor's reader places it
// (format::DecodeFme). Raw files (compression word 0): W columns of H bytes,
// each column from the bottom up, placed at the top left corner; the data is
// cut into columns by the header's H also when H is 99. Coded files: the
// run-length columns, centred and limited to 98 x 98, pixels outside the
// frame left out. Nothing (and *error set) for a file shorter than its
// header, a raw size outside 0..99 or raw data shorter than W x H bytes.
std::optional<format::Frame> DecodeFme(std::span<const std::uint8_t> bytes, std::string* error);

// The bytes of the raw frame file the editor writes for this frame
// (format::EncodeFme). The frame must have a used cell.
using format::EncodeFme;

}  // namespace brixo::interop
