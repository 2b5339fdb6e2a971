// The file rules with the Windows API: names go through the UTF-16 calls,
// a symbolic link or junction counts as a link, and the read-only attribute
// as a file without write permission.
#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "fileio/file_rules.h"
#include "fileio/windows_paths.h"

namespace brixo::fileio {

namespace {

bool Fail(Failure* why, Refusal refusal, int error = 0, EntryKind kind = EntryKind::kUnknown) {
  if (why != nullptr) *why = Failure{refusal, error, kind};
  return false;
}

// A handle closed when it goes out of scope.
struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
  bool ok() const { return h != INVALID_HANDLE_VALUE; }
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens the entry `path` names to read its attributes; `follow` goes through
// a link or junction to what it leads to.
HANDLE OpenEntry(const std::wstring& path, bool follow) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  return ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, flags,
                       nullptr);
}

// Whether two paths name the same place, in any case, as Windows names match.
bool SamePath(const std::wstring& a, const std::wstring& b) {
  return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool IsDirectory(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
bool IsLink(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

// The attributes of an open disk file or directory; false for a device,
// pipe or console.
bool DiskAttributes(HANDLE h, DWORD* attributes) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info)) return false;
  *attributes = info.dwFileAttributes;
  return true;
}

}  // namespace

EntryKind KindAt(const std::string& path, bool follow_links) {
  const std::wstring wide = Widen(path);
  if (wide.empty()) return EntryKind::kUnknown;
  Handle entry{OpenEntry(wide, follow_links)};
  if (!entry.ok()) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_PIPE_BUSY) return EntryKind::kFifo;
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? EntryKind::kMissing
                                                                          : EntryKind::kUnknown;
  }
  switch (::GetFileType(entry.h)) {
    case FILE_TYPE_CHAR:
      return EntryKind::kDevice;
    case FILE_TYPE_PIPE:
      return EntryKind::kFifo;
    case FILE_TYPE_DISK:
      break;
    default:
      return EntryKind::kUnknown;
  }
  DWORD attributes = 0;
  if (!DiskAttributes(entry.h, &attributes)) return EntryKind::kUnknown;
  if (!follow_links && IsLink(attributes)) return EntryKind::kLink;
  return IsDirectory(attributes) ? EntryKind::kDirectory : EntryKind::kRegular;
}

bool FindDestination(std::string_view name, Reach reach, Destination* out, Failure* why) {
  const std::string given(name);
  const std::wstring wide = Widen(name);
  if (wide.empty()) return Fail(why, Refusal::kSystem, name.empty() ? ENOENT : EINVAL);
  Handle entry{OpenEntry(wide, false)};
  if (!entry.ok()) {
    const DWORD error = ::GetLastError();
    // A named pipe whose every instance is taken: a pipe all the same.
    if (error == ERROR_PIPE_BUSY) return Fail(why, Refusal::kNotRegular, 0, EntryKind::kFifo);
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      return Fail(why, Refusal::kSystem, ErrnoOf(error));
    }
    *out = Destination{given, false, false};
    return true;
  }
  DWORD attributes = 0;
  if (!DiskAttributes(entry.h, &attributes)) {
    return Fail(why, Refusal::kNotRegular, 0, KindAt(given, false));
  }
  if (!IsLink(attributes)) {
    if (IsDirectory(attributes)) return Fail(why, Refusal::kNotRegular, 0, EntryKind::kDirectory);
    *out = Destination{given, true, false};
    return true;
  }
  // Private files are never reached through a link.
  if (reach == Reach::kPrivate) return Fail(why, Refusal::kLink, 0, EntryKind::kLink);

  // A link or junction: the file at the end of it must be there and be a
  // regular file (for the folder, one of the same directory).
  Handle end{OpenEntry(wide, true)};
  DWORD end_attributes = 0;
  if (!end.ok()) return Fail(why, Refusal::kLinkOutside, 0, EntryKind::kMissing);
  if (!DiskAttributes(end.h, &end_attributes) || IsDirectory(end_attributes)) {
    return Fail(why, Refusal::kLinkOutside, 0, KindAt(given, true));
  }
  const std::wstring end_path = FinalPathOf(end.h);
  if (end_path.empty()) return Fail(why, Refusal::kLinkOutside, 0, EntryKind::kMissing);
  if (reach == Reach::kFolder) {
    Handle folder{OpenEntry(FolderOf(wide), true)};
    const std::wstring folder_path = folder.ok() ? FinalPathOf(folder.h) : std::wstring();
    if (folder_path.empty() || !SamePath(FolderOf(end_path), folder_path)) {
      return Fail(why, Refusal::kLinkOutside, 0, EntryKind::kRegular);
    }
  }
  *out = Destination{Narrow(end_path), true, true};
  return true;
}

bool MayWrite(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(Widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

int OpenExisting(std::string_view name, Reach reach, int flags, Failure* why) {
  Destination destination;
  if (!FindDestination(name, reach, &destination, why)) return -1;
  if (!destination.exists) {
    Fail(why, Refusal::kSystem, ENOENT);
    return -1;
  }
  const bool write = (flags & O_ACCMODE) == O_RDWR;
  // The folder's files are opened at the end of their links, never through
  // one, and private files never through a link at all. Others may read,
  // write and rename the file meanwhile, as on POSIX. The open of a pipe or
  // device by its name does not wait; what it gives is checked after.
  const DWORD open_flags = reach == Reach::kAnywhere ? 0 : FILE_FLAG_OPEN_REPARSE_POINT;
  HANDLE h =
      ::CreateFileW(Widen(destination.path).c_str(), GENERIC_READ | (write ? GENERIC_WRITE : 0),
                    kShareAll, nullptr, OPEN_EXISTING, open_flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    Fail(why, Refusal::kSystem, ErrnoOf(::GetLastError()));
    return -1;
  }
  DWORD attributes = 0;
  if (!DiskAttributes(h, &attributes) || IsDirectory(attributes) || IsLink(attributes)) {
    ::CloseHandle(h);
    if (IsLink(attributes)) {
      Fail(why, reach == Reach::kPrivate ? Refusal::kLink : Refusal::kLinkOutside, 0,
           EntryKind::kLink);
    } else {
      Fail(why, Refusal::kNotRegular, 0, KindAt(destination.path, true));
    }
    return -1;
  }
  const int fd = DescriptorOf(h, write ? _O_RDWR : _O_RDONLY);
  if (fd < 0) Fail(why, Refusal::kSystem, errno);
  return fd;
}

// Folders under the user's profile carry its ACL, which only the user and the
// administrators may change; what is checked here is that the place is a
// folder of its own, not a link or junction to somewhere else.
std::string PrivateFolderFault(const std::string& dir) {
  const EntryKind entry = KindAt(dir, false);
  if (entry == EntryKind::kLink) return "it is a link or junction to another folder";
  if (entry != EntryKind::kDirectory) return "it is " + DescribeKind(entry) + ", not a folder";
  return {};
}

}  // namespace brixo::fileio
