/*
 * Puts the outcome of format::DecodePack into the converters' terms: the pack and the end offset
 * are copied over, while each record passed over and an early end of the walk become sentences in
 * problems.
 */
#include "interop/pack_reading.h"

namespace brixo::interop {

std::optional<PackReading> DecodePack(std::span<const std::uint8_t> bytes, std::string* error) {
  const std::optional<format::PackDecoding> decoding = format::DecodePack(bytes);
  if (!decoding) {
    *error = "too short for a pack (" + std::to_string(bytes.size()) +
             " bytes; a pack has at least " + std::to_string(format::kSmallestPacBytes) + ")";
    return std::nullopt;
  }
  PackReading reading;
  reading.pack = decoding->pack;
  reading.records_end = decoding->records_end;
  for (const format::PacRecord& record : decoding->passed_over) {
    reading.problems.push_back("frame record " + std::to_string(record.index) + " (slot " +
                               std::to_string(record.header.slot) +
                               ") does not fit a 99 x 99 frame of 32 slots; passed over");
  }
  // An early end adds one more sentence after those for passed-over records; a walk through all
  // records adds none.
  switch (decoding->end) {
    case format::PacWalkEnd::kAllRecords:
      break;
    case format::PacWalkEnd::kMissingRecord:
      // end_index is the record that was not there: with a count of 5 and end_index 4, 3 records
      // are present.
      reading.problems.push_back("the frame count is " + std::to_string(decoding->frame_count) +
                                 " but only " + std::to_string(decoding->end_index - 1) +
                                 " records are present");
      break;
    case format::PacWalkEnd::kRecordCutShort:
      reading.problems.push_back("frame record " + std::to_string(decoding->end_index) +
                                 " runs past the palette at the end of the file");
      break;
  }
  return reading;
}

}  // namespace brixo::interop
