// Fuzz target of the import's sprite-sheet reader: the input is a whole
// Aseprite sheet .json file (json-array or json-hash). A sheet read must give
// frames with sound rectangles; a refused one must come with a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "interop/sheet_read.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto sheet = brixo::interop::ParseSheetData(text, &error);
  Check(sheet.has_value() || !error.empty());
  if (sheet) {
    for (const auto& cell : sheet->frames) Check(cell.w >= 0 && cell.x >= 0 && cell.left >= 0);
  }
  return 0;
}
