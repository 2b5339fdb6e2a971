// Fuzz target of the GIMP palette parser: the input is a whole file.
#include "palette_parser_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brixo::fuzz::CheckPaletteParser(brixo::interop::ReadGimpPalette,
                                  brixo::interop::PaletteFormat::kGimp, data, size);
  return 0;
}
