// Where the program keeps its own files, and the few folder and entry calls
// they need beside the file rules: POSIX calls in places.cpp, the Windows
// API's in places_windows.cpp.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace brixo::fileio {

// The folder for the program's own state (the recovery files): on POSIX
// $XDG_STATE_HOME/brixo or ~/.local/state/brixo, on Windows
// %LOCALAPPDATA%\Brixo; "" when the environment names no such place.
std::string ProgramStateFolder();

// Makes `dir` and its parents, private to the user where it makes them;
// true when the folder is there.
bool MakeFolder(const std::string& dir);

// The current directory's absolute path; "" when it cannot be named.
std::string WorkingFolder();

// Whether any entry (a file, folder, link, whatever it leads to) has the
// name `path`.
bool EntryExists(const std::string& path);

// Removes the file `path`; false when it was not removed.
bool RemoveFile(const std::string& path);

// The path that the UTF-8 text `name` names, and a path's text in UTF-8
// with '/' between its parts, which Windows takes as well and the program's
// messages and name rules use on every system. (A path made from a plain
// string on Windows reads it in the ANSI code page, and its string() writes
// that code page, which mangle other names.)
inline std::filesystem::path PathOf(std::string_view name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}
inline std::string TextOf(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace brixo::fileio
