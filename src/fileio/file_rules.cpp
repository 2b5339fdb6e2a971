/*
 * Works out where a file name leads, then opens or reads what is there. FindDestination classifies
 * the entry with lstat and accepts a link only when a regular file stands at its end. OpenExisting
 * builds on that result, opens the resolved path and checks the descriptor once more, and
 * ReadAllAndClose can then drain and close it. Refusals go out through a Failure pointer that may
 * be null, while ReadAllAndClose reports through errno.
 */
#include "fileio/file_rules.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool Fail(Failure* why, Refusal refusal, int error = 0) {
  if (why != nullptr) *why = Failure{refusal, error};
  return false;
}

}  // namespace

std::string Failure::Describe() const {
  switch (refusal) {
    case Refusal::kNone:
      return "no failure";
    case Refusal::kLinkOutside:
      return "a symbolic link that leads to no file";
    case Refusal::kNotRegular:
      return "not a regular file";
    case Refusal::kNotWritable:
      return "the file is read-only (its permissions forbid writing)";
    case Refusal::kSystem:
      return std::strerror(error);
  }
  return "unknown failure";
}

bool FindDestination(std::string_view name, Reach reach, Destination* out, Failure* why) {
  const std::string given(name);
  struct stat entry {};
  if (::lstat(given.c_str(), &entry) != 0) {
    // Only ENOENT means the name is free. Other errors, such as a directory that may not be
    // searched, are passed on with their errno.
    if (errno != ENOENT) return Fail(why, Refusal::kSystem, errno);
    *out = Destination{given, false, false};
    return true;
  }
  if (S_ISREG(entry.st_mode)) {
    *out = Destination{given, true, false};
    return true;
  }
  if (!S_ISLNK(entry.st_mode)) return Fail(why, Refusal::kNotRegular);

  // A link: the file at the end of it must be there and be a regular file
  // (for the folder, one of the same directory).
  const std::string end = RealPath(given);
  struct stat target {};
  if (end.empty() || ::stat(end.c_str(), &target) != 0) return Fail(why, Refusal::kLinkOutside);
  if (reach == Reach::kFolder) {
    const std::string folder = RealPath(DirectoryOf(given));
    // Both sides are resolved paths, so they compare equal even when the folder was itself reached
    // through a link. In /w, a link ending at /w/sub/x is refused because "/w/sub" is not "/w".
    if (folder.empty() || DirectoryOf(end) != folder) return Fail(why, Refusal::kLinkOutside);
  }
  if (!S_ISREG(target.st_mode)) return Fail(why, Refusal::kLinkOutside);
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
  // The folder's files are opened at the end of their links, never through one.
  const int extra = reach == Reach::kFolder ? O_NOFOLLOW : 0;
  const int fd = ::open(destination.path.c_str(), flags | extra | O_CLOEXEC);
  if (fd < 0) {
    // With O_NOFOLLOW, open reports a link in the last place as ELOOP.
    Fail(why, errno == ELOOP ? Refusal::kLinkOutside : Refusal::kSystem, errno);
    return -1;
  }
  struct stat st {};
  // Checks the file actually opened, since the entry may have changed after FindDestination looked
  // at it.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    Fail(why, Refusal::kNotRegular);
    return -1;
  }
  return fd;
}

std::optional<std::vector<std::uint8_t>> ReadAllAndClose(int fd) {
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // close may overwrite errno, so the read error is kept across it.
      const int saved = errno;
      ::close(fd);
      errno = saved;
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  ::close(fd);
  return bytes;
}

}  // namespace brixo::fileio
