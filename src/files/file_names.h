// File names of the editor's files and the find-first check.
#pragma once

#include <string>
#include <string_view>

#include "state/editor.h"

namespace brixo {

// Whether a file of that name exists in the current directory.
bool FileExists(Editor& ed, std::string_view name);
// "7.PAC" for pack number 7.
std::string PacFileName(int number);
// A typed name (before its extension) names a plain file in the current
// directory: not empty or blank, no path separator, wildcard or control
// character, not "." or "..".
bool IsPlainFileName(std::string_view name);

}  // namespace brixo
