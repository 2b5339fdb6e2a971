#include "files/pac_file.h"

namespace brixo {

std::int32_t BlockLastWordFor(int w, int h) { return (w + 1) * (h + 1) / 2 + 3; }
void ApplyFilePalette(Editor&, std::span<const std::uint8_t, 768>) {}
void MeasureFrameExtent(Editor&) {}
bool WritePacFile(Editor&) { return false; }
void ReadPacFile(Editor&) {}

}  // namespace brixo
