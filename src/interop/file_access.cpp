#include "interop/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos.h"
#include "platform/machine_profile.h"

namespace brixo::interop {

namespace {

std::string Reason() { return std::strerror(errno); }

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Closes a descriptor and deletes its file on the way out unless kept.
class NewFile {
 public:
  NewFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(name_.c_str());
  }
  int fd() const { return fd_; }
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }
  void Keep() { kept_ = true; }

 private:
  int fd_;
  std::string name_;
  bool kept_ = false;
};

}  // namespace

std::string ResolveName(std::string_view name) {
  if (name.find('/') != std::string_view::npos) return std::string(name);
  const platform::MachineProfile profile;
  const platform::Dos dos(profile);
  return dos.MatchName(name).value_or(std::string(name));
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path,
                                                       std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = Reason();
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *error = Reason();
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  ::close(fd);
  return bytes;
}

bool WriteFileInOneStep(const std::string& path, std::span<const std::uint8_t> bytes, bool replace,
                        std::string* error) {
  if (!replace && PathExists(path)) {
    *error = "the file exists (--force replaces it)";
    return false;
  }
  // A hidden name beside the target, unique to this process.
  const std::string directory = DirectoryOf(path);
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = directory + "/." + BaseName(path) + ".brixo-" + std::to_string(::getpid()) + "-" +
           std::to_string(attempt);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    *error = "cannot create a file in " + directory + ": " + Reason();
    return false;
  }
  NewFile file(fd, temp);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(file.fd(), bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) {
      *error = Reason();
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  if (::fsync(file.fd()) != 0 || !file.Close()) {
    *error = Reason();
    return false;
  }
  if (replace) {
    if (::rename(temp.c_str(), path.c_str()) != 0) {
      *error = Reason();
      return false;
    }
    file.Keep();
    return true;
  }
  // A hard link takes the name only while it is free; where the file system
  // has no hard links, a rename after the check above does the same.
  if (::link(temp.c_str(), path.c_str()) == 0) return true;  // the temporary name goes
  if (errno == EEXIST) {
    *error = "the file exists (--force replaces it)";
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    *error = Reason();
    return false;
  }
  file.Keep();
  return true;
}

std::string BaseName(std::string_view path) {
  const auto slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string StemName(std::string_view path) {
  std::string base = BaseName(path);
  const auto dot = base.find_last_of('.');
  if (dot != std::string::npos && dot > 0) base.erase(dot);
  return base;
}

}  // namespace brixo::interop
