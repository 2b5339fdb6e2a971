/*
 * Builds pack names, looks names up through the DOS layer and checks typed ones.
 */
#include "files/file_names.h"

namespace brixo {

bool FileExists(Editor& ed, std::string_view name) { return ed.kit.dos().FileExists(name); }

std::string PacFileName(int number) { return std::to_string(number) + ".PAC"; }

bool IsPlainFileName(std::string_view name) {
  bool blank = true;
  for (char c : name) {
    // Where char is signed, bytes from 128 up would be negative and refused as control characters.
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127) return false;
    if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?') return false;
    if (c != ' ') blank = false;
  }
  if (blank) return false;  // also the empty name
  return name != "." && name != "..";
}

}  // namespace brixo
