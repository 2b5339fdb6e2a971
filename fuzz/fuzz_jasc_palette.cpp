// Fuzz target of the JASC-PAL palette parser: the input is a whole file.
#include "palette_parser_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brixo::fuzz::CheckPaletteParser(brixo::interop::ReadJascPalette,
                                  brixo::interop::PaletteFormat::kJasc, data, size);
  return 0;
}
