// The keys as the key read hands them out (Host::PollKey, Kit::InKey): one
// character, or a zero character followed by the scan code of an extended
// key. Every backend produces them and the editor reads them from here.
#pragma once

#include <string>
#include <string_view>

namespace brixo::platform {

// The character keys the editor acts on.
inline constexpr char kBackspace = '\b';
inline constexpr char kEnter = '\r';
inline constexpr char kEsc = '\x1b';
// The undo and redo keys: Ctrl+Z is character 26 and Ctrl+Y character 25, as
// a PC keyboard gives them; Ctrl+Shift+Z, which has no code of its own there,
// comes as Ctrl+Y, the other redo key.
inline constexpr std::string_view kUndoKey = "\x1a";
inline constexpr std::string_view kRedoKey = "\x19";
// The printable characters a key read can hand out.
inline constexpr char kFirstPrintable = ' ';
inline constexpr char kLastPrintable = '~';

// Scan codes of the extended keys; F1 to F10 follow each other.
inline constexpr unsigned char kScanF1 = 59;
inline constexpr int kFunctionKeys = 10;
inline constexpr unsigned char kScanUp = 72;
inline constexpr unsigned char kScanLeft = 75;
inline constexpr unsigned char kScanRight = 77;
inline constexpr unsigned char kScanDown = 80;

// The key read's text of an extended key.
inline std::string ExtendedKey(unsigned char scan) {
  return std::string{'\0', static_cast<char>(scan)};
}
// The key read's text of function key Fn, n from 1 to kFunctionKeys.
inline std::string FunctionKey(int n) {
  return ExtendedKey(static_cast<unsigned char>(kScanF1 + n - 1));
}

}  // namespace brixo::platform
