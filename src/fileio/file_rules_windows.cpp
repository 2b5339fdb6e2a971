// The file rules with the Windows API: names go through the UTF-16 calls,
// a symbolic link or junction counts as a link, and the read-only attribute
// as a file without write permission.
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>

#include "fileio/file_rules.h"
#include "fileio/windows_paths.h"

namespace brixo::fileio {

namespace {

bool Fail(Failure* why, Refusal refusal, int error = 0) {
  if (why != nullptr) *why = Failure{refusal, error};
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
  const std::wstring wide = Widen(name);
  if (wide.empty()) return Fail(why, Refusal::kSystem, name.empty() ? ENOENT : EINVAL);
  Handle entry{OpenEntry(wide, false)};
  if (!entry.ok()) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      return Fail(why, Refusal::kSystem, ErrnoOf(error));
    }
    *out = Destination{given, false, false};
    return true;
  }
  DWORD attributes = 0;
  if (!DiskAttributes(entry.h, &attributes)) return Fail(why, Refusal::kNotRegular);
  if (!IsLink(attributes)) {
    if (IsDirectory(attributes)) return Fail(why, Refusal::kNotRegular);
    *out = Destination{given, true, false};
    return true;
  }

  // A link or junction: the file at the end of it must be there and be a
  // regular file (for the folder, one of the same directory).
  Handle end{OpenEntry(wide, true)};
  DWORD end_attributes = 0;
  if (!end.ok() || !DiskAttributes(end.h, &end_attributes) || IsDirectory(end_attributes)) {
    return Fail(why, Refusal::kLinkOutside);
  }
  const std::wstring end_path = FinalPathOf(end.h);
  if (end_path.empty()) return Fail(why, Refusal::kLinkOutside);
  if (reach == Reach::kFolder) {
    Handle folder{OpenEntry(FolderOf(wide), true)};
    const std::wstring folder_path = folder.ok() ? FinalPathOf(folder.h) : std::wstring();
    if (folder_path.empty() || !SamePath(FolderOf(end_path), folder_path)) {
      return Fail(why, Refusal::kLinkOutside);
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
  // one. Others may read, write and rename the file meanwhile, as on POSIX.
  const DWORD open_flags = reach == Reach::kFolder ? FILE_FLAG_OPEN_REPARSE_POINT : 0;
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
    Fail(why, IsLink(attributes) ? Refusal::kLinkOutside : Refusal::kNotRegular);
    return -1;
  }
  const int fd = DescriptorOf(h, write ? _O_RDWR : _O_RDONLY);
  if (fd < 0) Fail(why, Refusal::kSystem, errno);
  return fd;
}

std::optional<std::vector<std::uint8_t>> ReadAllAndClose(int fd) {
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  for (;;) {
    const int got = ::_read(fd, buffer, sizeof buffer);
    if (got < 0) {
      const int saved = errno;
      ::_close(fd);
      errno = saved;
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  ::_close(fd);
  return bytes;
}

}  // namespace brixo::fileio
