/*
 * Wraps positioned reads, length queries and closing over POSIX calls, leaving errno for the
 * caller.
 */
#include "fileio/descriptors.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace brixo::fileio {

long ReadAt(int fd, std::uint8_t* bytes, std::size_t size, std::uint64_t offset) {
  for (;;) {
    const ssize_t got = ::pread(fd, bytes, size, static_cast<off_t>(offset));
    // A signal that arrives before any data is no failure, so the read is repeated.
    if (got < 0 && errno == EINTR) continue;
    return static_cast<long>(got);
  }
}

std::int64_t LengthOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

void CloseDescriptor(int fd) { ::close(fd); }

}  // namespace brixo::fileio
