// The calls on an open descriptor that the file rules' readers need beside
// read and close: POSIX calls in descriptors.cpp, the Windows API's (on the
// C runtime descriptor's handle) in descriptors_windows.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brixo::fileio {

// Reads up to `size` bytes at `offset` without moving the file position;
// the count (0 at the end of the file), or -1 with errno set.
long ReadAt(int fd, std::uint8_t* bytes, std::size_t size, std::uint64_t offset);

// The open file's length, or -1 with errno set.
std::int64_t LengthOf(int fd);

// Closes the descriptor; it is released on every path.
void CloseDescriptor(int fd);

}  // namespace brixo::fileio
