/*
 * Decodes coded frame columns into a fresh layer, then draws that layer through the editor.
 */
#include "files/run_length.h"

#include "files/fme_file.h"
#include "format/fme.h"

namespace brixo {

void DecodeFmeColumns(Editor& ed, std::span<const std::uint8_t> file, int w, int h, int l) {
  format::FrameLayer layer;
  format::DecodeFmeColumns(file, w, h, l, layer);
  DrawFrameLayer(ed, layer);
}

}  // namespace brixo
