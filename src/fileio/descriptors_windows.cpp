/*
 * Serves reads at an offset, length queries and closing through the Windows handle behind a C
 * runtime descriptor, turning Windows error codes into errno values.
 */
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "fileio/descriptors.h"
#include "fileio/windows_paths.h"

namespace brixo::fileio {

namespace {
HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }
}  // namespace

long ReadAt(int fd, std::uint8_t* bytes, std::size_t size, std::uint64_t offset) {
  OVERLAPPED at{};
  // The offset is passed as two 32-bit halves: 0x100000005 becomes Offset 5 and OffsetHigh 1.
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  // One call reads at most what a long can count.
  const auto piece = static_cast<DWORD>(
      std::min<std::size_t>(size, static_cast<std::size_t>(std::numeric_limits<long>::max())));
  DWORD got = 0;
  if (!::ReadFile(HandleOf(fd), bytes, piece, &got, &at)) {
    const DWORD error = ::GetLastError();
    // With an offset given, a read starting at the end fails with this code; callers expect a
    // count of 0.
    if (error == ERROR_HANDLE_EOF) return 0;
    errno = ErrnoOf(error);
    return -1;
  }
  return static_cast<long>(got);
}

std::int64_t LengthOf(int fd) {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(HandleOf(fd), &size)) {
    errno = ErrnoOf(::GetLastError());
    return -1;
  }
  return static_cast<std::int64_t>(size.QuadPart);
}

// Closing the descriptor also closes the handle under it.
void CloseDescriptor(int fd) { ::_close(fd); }

}  // namespace brixo::fileio
