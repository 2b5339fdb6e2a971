// Names of the current directory on Windows, whose file systems already
// match names without regard to case: the system finds the entry and gives
// its spelling on disk, and no listing is kept.
#include "fileio/name_match.h"
#include "fileio/windows_paths.h"

namespace brixo::fileio {

bool IsPlainName(std::string_view name) {
  return !name.empty() && name.find_first_of(std::string_view("/\\*?\0", 5)) == name.npos;
}

std::optional<std::string> NameMatcher::Match(std::string_view name) const {
  if (!IsPlainName(name)) return std::nullopt;
  // A drive-relative name ("C:X") or a stream ("X:data") is no plain name.
  if (name.find(':') != std::string_view::npos) return std::nullopt;
  const std::wstring wide = Widen(name);
  if (wide.empty()) return std::nullopt;
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW(wide.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  ::FindClose(search);
  // Directories are no files; a link is taken whatever it leads to, and the
  // open says whether it may be followed. A short 8.3 alias matches only
  // the name it is.
  if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
      (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return std::nullopt;
  }
  const std::wstring on_disk = found.cFileName;
  if (::CompareStringOrdinal(on_disk.c_str(), static_cast<int>(on_disk.size()), wide.c_str(),
                             static_cast<int>(wide.size()), TRUE) != CSTR_EQUAL) {
    return std::nullopt;
  }
  return Narrow(on_disk);
}

}  // namespace brixo::fileio
