// Whole-file reads for the file readers, and the message box that names a
// file failure. A failing file operation never ends the program: the command
// that met it says so here and stops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/file_rules.h"
#include "screen/dialogs.h"
#include "state/editor.h"

namespace brixo {

// The failure texts of the first message line, 12 characters each.
inline constexpr std::string_view kCantOpen = "Cant open   ";
inline constexpr std::string_view kCantRead = "Cant read   ";
inline constexpr std::string_view kCantWrite = "Cant write  ";
inline constexpr std::string_view kShortFile = "Short file  ";
inline constexpr std::string_view kBadFrames = "Bad frames  ";
inline constexpr std::string_view kTooBig = "File too big";

inline constexpr std::string_view kNotPlain1 = "Not a plain ";
inline constexpr std::string_view kNotPlain2 = "file name   ";

// A name that is a symbolic link out of the current directory, or to
// nothing: the folder rules refuse it.
inline constexpr std::string_view kLinkOutside1 = "Link not in ";
inline constexpr std::string_view kLinkOutside2 = "directory   ";

// Shows `what` and the file's name (cut or padded to 12) in the message box.
void ShowFileFailure(Editor& ed, std::string_view what, std::string_view name);
// Shows why the file `name` could not be read or written: the link message
// when the folder rules refused the name, else `what` (kCantOpen or
// kCantWrite) and the name.
void ShowRefusal(Editor& ed, const fileio::Failure& why, std::string_view what,
                 std::string_view name);

// The start of a file held in memory.
struct FileImage {
  std::vector<std::uint8_t> head;  // the first min(length, head limit) bytes
  std::vector<std::uint8_t> tail;  // the last `tail` bytes, when the file has them
  std::int64_t length = 0;         // the file's whole length
};

// Whether a failure is shown in the message box or left to the caller.
enum class FailureReport { kShow, kQuiet };

// Opens the file, reads at most `head_limit` bytes from its start and, when
// the file is at least `tail_bytes` long, its last `tail_bytes` bytes, and
// closes it. On a failure the message box names it (unless `report` is
// kQuiet) and nothing is returned.
std::optional<FileImage> ReadFileImage(Editor& ed, std::string_view name, std::size_t head_limit,
                                       std::size_t tail_bytes = 0,
                                       FailureReport report = FailureReport::kShow);

// Writes `bytes` over the start of the file `name` (creating it when
// missing) and keeps what an older, longer file holds after them: its
// length, and its bytes where it holds data (the holes of a sparse file are
// neither read nor written). An old file with more than `longest_tail`
// bytes of data after them is refused (kTooLarge) and left as it was. The
// new content goes to a temporary file that replaces the old one in one
// step once complete (fileio::Replacement), so a failure midway leaves the
// old file as it was and no new file behind. true on success; otherwise
// *why says why and the caller reports it.
bool RewriteFileStart(const platform::Dos& dos, std::string_view name,
                      std::span<const std::uint8_t> bytes, std::int64_t longest_tail,
                      fileio::Failure* why);

// The name entry of the PAL, Extract and Load FME commands in the entry line
// (the EntryLine button): "Filename" and the extension shown, then EnterText
// of at most 8 characters, then the line blanked; the typed name and whether
// Enter accepted it.
Entry EnterFileName(Editor& ed, std::string_view extension);

// Draws a text in the entry line, panel colours.
void DrawEntryLine(Editor& ed, std::string_view text);

// A typed name must name a plain file in the current directory; otherwise
// the message box refuses it and false is returned.
bool AcceptPlainName(Editor& ed, std::string_view name);

}  // namespace brixo
