/*
 * Converts names between UTF-8 and UTF-16, maps Windows error codes and handles to errno values
 * and C runtime descriptors, and resolves and splits paths. The functions keep no state between
 * calls. A failed conversion or path lookup gives an empty string, while DescriptorOf gives -1
 * with errno set.
 */
#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "fileio/windows_paths.h"

namespace brixo::fileio {

std::wstring Widen(std::string_view name) {
  if (name.empty()) return {};
  // The first call only measures. MB_ERR_INVALID_CHARS makes malformed UTF-8 fail with 0 instead
  // of being altered into some other name.
  const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(),
                                         static_cast<int>(name.size()), nullptr, 0);
  if (size <= 0) return {};
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), static_cast<int>(name.size()),
                        out.data(), size);
  return out;
}

std::string Narrow(std::wstring_view name) {
  if (name.empty()) return {};
  // With flags 0 an unpaired surrogate is replaced, not refused, so such a name does not convert
  // back to itself.
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()),
                                         nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), out.data(), size,
                        nullptr, nullptr);
  return out;
}

int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    default:
      return EIO;
  }
}

int DescriptorOf(HANDLE handle, int flags) {
  // On success the descriptor owns the handle: closing the descriptor closes both, and the caller
  // must not call CloseHandle as well.
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(handle);
    errno = EMFILE;
  }
  return fd;
}

std::wstring FinalPathOf(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  DWORD got = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                          FILE_NAME_NORMALIZED);
  // When the buffer is too small the call returns the size needed with the terminator; on success,
  // the length without it. A 300-character result returns 301 first, and the buffer grows to 302.
  if (got >= path.size()) {
    path.resize(got + 1);
    got = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                      FILE_NAME_NORMALIZED);
  }
  // Also catches a path that grew between the two calls.
  if (got == 0 || got >= path.size()) return {};
  path.resize(got);
  constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
  if (path.starts_with(kLongPrefix)) path.erase(0, kLongPrefix.size());
  return path;
}

// "C:\dir\a" gives "C:\dir", "C:\a" gives "C:\" and "\a" gives "\". A bare "C:" would mean the
// drive's current folder, not its root.
std::wstring FolderOf(const std::wstring& path) {
  const auto cut = path.find_last_of(L"\\/");
  if (cut == std::wstring::npos) return L".";
  // The root of a drive ("C:\") keeps its separator.
  if (cut == 0 || (cut == 2 && path[1] == L':')) return path.substr(0, cut + 1);
  return path.substr(0, cut);
}

std::wstring LeafOf(const std::wstring& path) {
  const auto cut = path.find_last_of(L"\\/");
  // A path that ends in a separator has an empty leaf.
  return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

}  // namespace brixo::fileio
