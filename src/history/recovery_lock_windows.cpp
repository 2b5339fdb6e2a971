// Recovery locks on Windows: the lock file opened with no sharing but its
// deletion, so a second editor's open fails with a sharing violation while
// this one runs, and the system closes the handle when the process ends.
#include <fcntl.h>
#include <io.h>

#include "fileio/file_rules.h"
#include "fileio/windows_paths.h"
#include "history/recovery_lock.h"

namespace brixo {

RecoveryLock::~RecoveryLock() {
  if (!file.empty() &&
      ::GetFileAttributesW(fileio::Widen(file).c_str()) == INVALID_FILE_ATTRIBUTES &&
      ::GetLastError() == ERROR_FILE_NOT_FOUND) {
    ::DeleteFileW(fileio::Widen(path).c_str());
  }
  ::_close(fd);
}

LockAttempt TryRecoveryLock(const std::string& path) {
  const std::wstring wide = fileio::Widen(path);
  HANDLE h =
      ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_SHARING_VIOLATION) return {LockOutcome::kHeld, nullptr, {}};
    const fileio::EntryKind kind = fileio::KindAt(path, false);
    if (kind != fileio::EntryKind::kMissing && kind != fileio::EntryKind::kRegular) {
      return {LockOutcome::kRefused, nullptr, path + " is " + fileio::DescribeKind(kind)};
    }
    return {LockOutcome::kRefused, nullptr,
            "no file can be made in it: " +
                fileio::Failure{fileio::Refusal::kSystem, fileio::ErrnoOf(error)}.Describe()};
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool regular =
      ::GetFileType(h) == FILE_TYPE_DISK && ::GetFileInformationByHandle(h, &info) &&
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
  const int fd = fileio::DescriptorOf(h, _O_RDWR);
  if (fd < 0) return {LockOutcome::kRefused, nullptr, "no descriptor is left for " + path};
  auto lock = std::make_shared<RecoveryLock>(fd, path);
  if (!regular) return {LockOutcome::kRefused, nullptr, path + " is not a file of this user"};
  return {LockOutcome::kTaken, std::move(lock), {}};
}

}  // namespace brixo
