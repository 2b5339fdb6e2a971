#include "platform/dos_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace brixo::platform::calls {

namespace {
constexpr mode_t kNewFileMode = 0666;  // less the umask, as any new file
}  // namespace

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

long ReadAt(int fd, std::uint8_t* bytes, std::size_t size, std::int64_t offset) {
  for (;;) {
    const ssize_t n = ::pread(fd, bytes, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

long WriteAt(int fd, const std::uint8_t* bytes, std::size_t size, std::int64_t offset) {
  for (;;) {
    const ssize_t n = ::pwrite(fd, bytes, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

std::int64_t Length(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

bool SetLength(int fd, std::int64_t length) {
  return ::ftruncate(fd, static_cast<off_t>(length)) == 0;
}

bool Sync(int fd) { return ::fsync(fd) == 0; }

// A close interrupted by a signal has still released the descriptor on Linux.
bool Close(int fd) { return ::close(fd) == 0 || errno == EINTR; }

int Create(const std::string& name, bool exclusive) {
  return ::open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (exclusive ? O_EXCL : 0),
                kNewFileMode);
}

bool Remove(const std::string& name) { return ::unlink(name.c_str()) == 0; }

bool Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

std::uint64_t FreeBytesHere() {
  struct statvfs fs {};
  if (::statvfs(".", &fs) != 0) return 0;
  const auto blocks = static_cast<std::uint64_t>(fs.f_bavail);
  const auto block_size = static_cast<std::uint64_t>(fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize);
  if (block_size != 0 && blocks > std::numeric_limits<std::uint64_t>::max() / block_size) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return blocks * block_size;
}

void SetVariable(const char* name, const char* value) {
  if (value != nullptr) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
}

void UseBinaryStandardStreams() {}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace brixo::platform::calls
