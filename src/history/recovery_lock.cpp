/*
 * Takes a lock file in steps, each of which can end the try: open or make it, check through the
 * descriptor that it is a regular file of this user, flock it without waiting, then compare the
 * name with the file locked. The flock lives on the descriptor that RecoveryLock owns and closes.
 * When the guarded recovery file is gone, its destructor unlinks the lock file before that close.
 */
#include "history/recovery_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fileio/file_rules.h"

namespace brixo {

RecoveryLock::~RecoveryLock() {
  struct stat st {};
  if (!file.empty() && ::lstat(file.c_str(), &st) != 0 && errno == ENOENT) {
    ::unlink(path.c_str());
  }
  ::close(fd);
}

LockAttempt TryRecoveryLock(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                        S_IRUSR | S_IWUSR);
  if (fd < 0) {
    const int error = errno;  // before the look below sets its own
    const fileio::EntryKind kind = fileio::KindAt(path, false);
    if (kind != fileio::EntryKind::kMissing && kind != fileio::EntryKind::kRegular) {
      return {LockOutcome::kRefused, nullptr, path + " is " + fileio::DescribeKind(kind)};
    }
    return {LockOutcome::kRefused, nullptr,
            std::string("no file can be made in it: ") + std::strerror(error)};
  }
  // The lock object owns fd from here on, so the early returns below close it through the
  // destructor. `file` is still empty then, so they leave the lock file in place.
  auto lock = std::make_shared<RecoveryLock>(fd, path);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    return {LockOutcome::kRefused, nullptr,
            path + " is " + fileio::DescribeKind(fileio::KindAt(path, false))};
  }
  if (st.st_uid != ::geteuid()) {
    return {LockOutcome::kRefused, nullptr, path + " is not a file of this user"};
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return {LockOutcome::kHeld, nullptr, {}};
  // The lock counts only while the name still leads to the file locked: an
  // editor that ended may have removed it just before.
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0 || named.st_dev != st.st_dev ||
      named.st_ino != st.st_ino) {
    return {LockOutcome::kMoved, nullptr, {}};
  }
  return {LockOutcome::kTaken, std::move(lock), {}};
}

}  // namespace brixo
