// The recovery files' locks on the system's own calls: POSIX flock in
// recovery_lock.cpp, an exclusive open in recovery_lock_windows.cpp.
#pragma once

#include <atomic>
#include <memory>
#include <string>

namespace brixo {

// The lock of the recovery file this run keeps: an empty file beside it,
// held for as long as the editor runs. The system releases it when the
// process ends, however it ends, so a lock that can be taken belongs to no
// live editor. A run that ends with no recovery file left removes the lock
// file too, while it still holds the lock. It also remembers whether a
// failed write has been reported, so that the user hears of it once.
struct RecoveryLock {
  RecoveryLock(int fd_, std::string path_) : fd(fd_), path(std::move(path_)) {}
  ~RecoveryLock();
  RecoveryLock(const RecoveryLock&) = delete;
  RecoveryLock& operator=(const RecoveryLock&) = delete;
  const int fd;
  const std::string path;  // the lock file
  std::string file;        // the recovery file it guards, once it is known
  std::atomic<bool> write_failure_told{false};
};

// What a try at one lock file came to.
enum class LockOutcome {
  kTaken,    // this run holds it now
  kHeld,     // a running editor holds it
  kMoved,    // the name no longer led to the file locked: worth another try
  kRefused,  // the folder refuses it (the reason in `fault`)
};

struct LockAttempt {
  LockOutcome outcome = LockOutcome::kRefused;
  std::shared_ptr<RecoveryLock> lock;  // for kTaken
  std::string fault;                   // for kRefused
};

// Takes the lock file `path` (made when missing, private to the user),
// never through a link, and only a regular file of this user.
LockAttempt TryRecoveryLock(const std::string& path);

}  // namespace brixo
