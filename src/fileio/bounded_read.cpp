/*
 * Loads the start of a regular file, and the end of a longer one, into buffers sized from the
 * length of the open descriptor; an error at any step yields no result, and an opened descriptor
 * is closed either way.
 */
#include "fileio/bounded_read.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "fileio/descriptors.h"

namespace brixo::fileio {

namespace {

bool Fail(Failure* why, Refusal refusal, int error = 0) {
  if (why != nullptr) *why = Failure{refusal, error};
  return false;
}

// Reads all of `bytes` from `offset`; false with errno set on an error, or
// EIO when the file ends early (it shrank while being read).
bool ReadFully(int fd, std::uint64_t offset, std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A read may return fewer bytes than asked, so each pass continues after the bytes already
    // stored.
    const long got = ReadAt(fd, bytes.data() + done, bytes.size() - done, offset + done);
    if (got < 0) return false;
    if (got == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

std::optional<BoundedRead> ReadBounded(std::string_view name, Reach reach, std::size_t head_limit,
                                       std::size_t tail_bytes, Failure* why) {
  const int fd = OpenExisting(name, reach, O_RDONLY, why);
  if (fd < 0) return std::nullopt;
  std::optional<BoundedRead> result;
  const std::int64_t length = LengthOf(fd);
  if (length < 0) {
    Fail(why, Refusal::kSystem, errno);
  } else {
    BoundedRead& read = result.emplace();
    read.length = static_cast<std::uint64_t>(length);
    read.head.resize(static_cast<std::size_t>(std::min<std::uint64_t>(read.length, head_limit)));
    bool ok = ReadFully(fd, 0, read.head);
    // With head_limit 100 and tail_bytes 10, a 105-byte file gives head bytes 0 to 99 and tail
    // bytes 95 to 104, overlapping; a 100-byte file gives no tail.
    if (ok && read.length > read.head.size() && read.length >= tail_bytes) {
      read.tail.resize(tail_bytes);
      ok = ReadFully(fd, read.length - tail_bytes, read.tail);
    }
    if (!ok) {
      // errno is saved before CloseDescriptor, which may change it.
      Fail(why, Refusal::kSystem, errno);
      result.reset();
    }
  }
  CloseDescriptor(fd);
  return result;
}

}  // namespace brixo::fileio
