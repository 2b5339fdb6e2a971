// Fuzz target of the RIFF PAL palette parser: the input is a whole file.
#include "palette_parser_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brixo::fuzz::CheckPaletteParser(brixo::interop::ReadRiffPalette,
                                  brixo::interop::PaletteFormat::kRiff, data, size);
  return 0;
}
