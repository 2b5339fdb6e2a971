#include "fileio/file_rules.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace brixo::fileio {

namespace {

// The directory part of a path ("." for a bare name).
std::string DirectoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // A slash at index 0 is the root itself: "/a" gives "/", where substr would give an empty
  // string. "/a/b" gives "/a".
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The absolute path without links, or "" when it cannot be found.
std::string RealPath(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                         &std::free);
  return real ? std::string(real.get()) : std::string();
}

bool Fail(Failure* why, Refusal refusal, int error = 0, EntryKind kind = EntryKind::kUnknown) {
  if (why != nullptr) *why = Failure{refusal, error, kind};
  return false;
}

EntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kRegular;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  if (S_ISFIFO(mode)) return EntryKind::kFifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return EntryKind::kDevice;
  if (S_ISSOCK(mode)) return EntryKind::kSocket;
  if (S_ISLNK(mode)) return EntryKind::kLink;
  return EntryKind::kUnknown;
}

// Bits that let someone other than the owner change a folder's entries.
constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;

}  // namespace

EntryKind KindAt(const std::string& path, bool follow_links) {
  struct stat st {};
  const int rc = follow_links ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (rc != 0)
    return errno == ENOENT || errno == ENOTDIR ? EntryKind::kMissing : EntryKind::kUnknown;
  return KindOf(st.st_mode);
}

bool FindDestination(std::string_view name, Reach reach, Destination* out, Failure* why) {
  const std::string given(name);
  struct stat entry {};
  if (::lstat(given.c_str(), &entry) != 0) {
    if (errno != ENOENT) return Fail(why, Refusal::kSystem, errno);
    *out = Destination{given, false, false};
    return true;
  }
  if (S_ISREG(entry.st_mode)) {
    if (reach == Reach::kPrivate && entry.st_uid != ::geteuid()) {
      return Fail(why, Refusal::kForeign, 0, EntryKind::kRegular);
    }
    *out = Destination{given, true, false};
    return true;
  }
  if (!S_ISLNK(entry.st_mode)) return Fail(why, Refusal::kNotRegular, 0, KindOf(entry.st_mode));
  if (reach == Reach::kPrivate) return Fail(why, Refusal::kLink, 0, EntryKind::kLink);

  // A link: the file at the end of it must be there and be a regular file
  // (for the folder, one of the same directory).
  const std::string end = RealPath(given);
  struct stat target {};
  if (end.empty() || ::stat(end.c_str(), &target) != 0) {
    return Fail(why, Refusal::kLinkOutside, 0, EntryKind::kMissing);
  }
  if (!S_ISREG(target.st_mode)) {
    return Fail(why, Refusal::kLinkOutside, 0, KindOf(target.st_mode));
  }
  if (reach == Reach::kFolder) {
    const std::string folder = RealPath(DirectoryOf(given));
    if (folder.empty() || DirectoryOf(end) != folder) {
      return Fail(why, Refusal::kLinkOutside, 0, EntryKind::kRegular);
    }
  }
  *out = Destination{end, true, true};
  return true;
}

bool MayWrite(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  // AT_EACCESS asks with the effective ids, which open also uses, rather than the real ones.
  return ::geteuid() == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

int OpenExisting(std::string_view name, Reach reach, int flags, Failure* why) {
  Destination destination;
  if (!FindDestination(name, reach, &destination, why)) return -1;
  if (!destination.exists) {
    Fail(why, Refusal::kSystem, ENOENT);
    return -1;
  }
  // The folder's files are opened at the end of their links, never through
  // one, and private files never through a link at all.
  const int extra = reach == Reach::kAnywhere ? 0 : O_NOFOLLOW;
  const int fd = ::open(destination.path.c_str(), flags | extra | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP) {
      Fail(why, reach == Reach::kPrivate ? Refusal::kLink : Refusal::kLinkOutside, errno,
           EntryKind::kLink);
    } else {
      Fail(why, Refusal::kSystem, errno);
    }
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const EntryKind kind = KindOf(st.st_mode);
    ::close(fd);
    Fail(why, Refusal::kNotRegular, 0, kind);
    return -1;
  }
  if (reach == Reach::kPrivate && st.st_uid != ::geteuid()) {
    ::close(fd);
    Fail(why, Refusal::kForeign, 0, EntryKind::kRegular);
    return -1;
  }
  // A regular file: reads and writes wait for the disk as usual.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::string PrivateFolderFault(const std::string& dir) {
  const std::string real = RealPath(dir);
  if (real.empty()) return std::string("it cannot be found: ") + std::strerror(errno);
  struct stat st {};
  if (::stat(real.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "it is " + DescribeKind(KindOf(st.st_mode)) + ", not a folder";
  const uid_t me = ::geteuid();
  if (st.st_uid != me) return "it belongs to another user";
  if ((st.st_mode & kOthersWrite) != 0) return "others may write in it (its mode lets them)";
  // Every folder above: the user's or the superuser's, and closed to others
  // unless sticky.
  for (std::string up = DirectoryOf(real); !up.empty() && up != real;) {
    struct stat above {};
    if (::stat(up.c_str(), &above) != 0) return up + ": " + std::strerror(errno);
    if (above.st_uid != me && above.st_uid != 0) return up + " belongs to another user";
    if ((above.st_mode & kOthersWrite) != 0 && (above.st_mode & S_ISVTX) == 0) {
      return "others may replace it: they may write in " + up;
    }
    if (up == "/") break;
    up = DirectoryOf(up);
  }
  return {};
}

}  // namespace brixo::fileio
