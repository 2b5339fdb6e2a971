// A pack as the converters read it: the format layer's pack, with what its
// reader had to pass over told in sentences.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/frame.h"
#include "format/pac.h"
#include "format/palette.h"

namespace brixo::interop {

// A pack as read, with what the reader had to pass over.
struct PackReading {
  format::Pack pack;
  std::vector<std::string> problems;  // one sentence each; empty for a sound pack
  std::size_t records_end = 0;        // offset just after the last record read
};

// Decodes the bytes of a pack file as the editor reads them (format::DecodePack):
// records the editor cannot hold are passed over and named in `problems`, as
// is a count larger than the records present. Nothing (and *error set) when
// the file is too short to hold a title, a count and a palette.
std::optional<PackReading> DecodePack(std::span<const std::uint8_t> bytes, std::string* error);

}  // namespace brixo::interop
