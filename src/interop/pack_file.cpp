#include "interop/pack_file.h"

#include "fileio/bounded_read.h"
#include "format/pac.h"

namespace brixo::interop {

namespace {

// The header and as many largest records as a pack has slots.
constexpr std::size_t kRecordsReach =
    format::kPacHeaderBytes + format::kSlotCount * format::kLargestRecordBytes;
static_assert(kRecordsReach + format::kPaletteBytes == format::kLargestPacBytes);

}  // namespace

std::optional<PackReading> ReadPackFile(const std::string& path, std::string* error) {
  fileio::Failure why;
  std::optional<fileio::BoundedRead> read = fileio::ReadBounded(
      path, fileio::Reach::kAnywhere, format::kLargestPacBytes, format::kPaletteBytes, &why);
  if (!read) {
    *error = why.Describe();
    return std::nullopt;
  }
  if (read->whole()) return DecodePack(read->head, error);
  // The records the slots can hold, then the palette the file ends with.
  std::vector<std::uint8_t> bytes(read->head.begin(),
                                  read->head.begin() + static_cast<std::ptrdiff_t>(kRecordsReach));
  bytes.insert(bytes.end(), read->tail.begin(), read->tail.end());
  std::optional<PackReading> reading = DecodePack(bytes, error);
  if (reading) {
    reading->problems.push_back("the file is " + std::to_string(read->length) +
                                " bytes, more than a pack of 32 frames can hold (" +
                                std::to_string(format::kLargestPacBytes) +
                                "); what lies between its records and its palette was not read");
  }
  return reading;
}

}  // namespace brixo::interop
