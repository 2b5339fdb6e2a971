// The window's icon, drawn from the shapes of packaging/brixo.svg: a small
// sprite on the editor's enlarged grid beside the grey and cyan panel.
#pragma once

#include <cstdint>
#include <vector>

namespace brixo::platform {

// The icon as size x size pixels of 0xAARRGGBB, row by row; the corners
// outside its rounded square are transparent. The shapes are laid out on a
// 64 x 64 grid and scaled to `size`.
std::vector<std::uint32_t> WindowIcon(int size);

}  // namespace brixo::platform
