/*
 * Does the folder and entry calls through the wide-character Windows API, widening each path on
 * the way in and narrowing results on the way out.
 */
#include <cwchar>

#include "fileio/places.h"
#include "fileio/windows_paths.h"

namespace brixo::fileio {

std::string ProgramStateFolder() {
  const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA");
  if (local == nullptr || local[0] == L'\0') return {};
  return Narrow(local) + "\\Brixo";
}

// Folders made here inherit the ACL of the user's profile, which only the
// user (and the administrators) may change.
bool MakeFolder(const std::string& dir) {
  const std::wstring wide = Widen(dir);
  if (wide.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const std::wstring parent = FolderOf(wide);
  // The climb ends at the current folder, a path that is its own parent, or one ending in a
  // separator.
  if (parent != L"." && parent != wide && !IsSeparator(parent.back()) &&
      !MakeFolder(Narrow(parent))) {
    return false;
  }
  return ::CreateDirectoryW(wide.c_str(), nullptr) != 0 || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

std::string WorkingFolder() {
  const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return {};
  std::wstring path(size, L'\0');
  const DWORD got = ::GetCurrentDirectoryW(size, path.data());
  // The first size counts the terminating null and this one does not: C:\ab gives 6, then 5. A
  // count of size or more means the directory changed to a longer path in between.
  if (got == 0 || got >= size) return {};
  path.resize(got);
  return Narrow(path);
}

bool EntryExists(const std::string& path) {
  return ::GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool RemoveFile(const std::string& path) { return ::DeleteFileW(Widen(path).c_str()) != 0; }

}  // namespace brixo::fileio
