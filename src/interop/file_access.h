// Files of the command line: names resolved as the editor resolves them,
// whole-file reads, and writes that never leave a half-written file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brixo::interop {

// The file a name refers to. A bare name is matched in the current directory
// as the editor matches its file names (the exact name first, else one that
// differs only in case, so 3.pac finds 3.PAC); a name with a directory part is
// used as given. Without a match the name itself is returned.
std::string ResolveName(std::string_view name);

// Whether a file (or anything else) exists under the resolved name.
bool PathExists(const std::string& path);

// The most bytes an input may have: a picture (a sheet of 32 frames of
// 99 x 99, enlarged or padded, in 16-bit RGBA, with room for ancillary
// chunks), a sheet's JSON data (a few hundred bytes a frame, with ample
// room for what other tools add) and a palette file of any format.
inline constexpr std::size_t kLargestPictureFileBytes = std::size_t{16} << 20;
inline constexpr std::size_t kLargestSheetDataBytes = std::size_t{1} << 20;
inline constexpr std::size_t kLargestPaletteFileBytes = std::size_t{1} << 20;

// The whole file (links followed, opened without blocking, a regular file
// only) when it has at most `most` bytes. Nothing, with *error set to the
// reason, when it cannot be read or is longer; `what` names the input in
// that message ("a picture").
std::optional<std::vector<std::uint8_t>> ReadFileOfAtMost(const std::string& path, std::size_t most,
                                                          std::string_view what,
                                                          std::string* error);

// The first `most` bytes of the file (all of a shorter one), for formats
// whose readers pass over what follows; *longer tells whether more follows.
std::optional<std::vector<std::uint8_t>> ReadFileStart(const std::string& path, std::size_t most,
                                                       bool* longer, std::string* error);

// Writes `bytes` as the file `path` by the file rules the editor uses
// (fileio::Replacement): into a new file beside the file the path leads to,
// which then takes its name in one step, keeping a link a link and the old
// file's mode and group. Without `replace` an existing file of that name is
// left alone and the write fails; a file that may not be written is refused.
// On failure *error holds the reason and no file is left behind.
bool WriteFileInOneStep(const std::string& path, std::span<const std::uint8_t> bytes, bool replace,
                        std::string* error);

// The name part of a path ("out/3.PAC" gives "3.PAC") and that name without
// its last extension ("3").
std::string BaseName(std::string_view path);
std::string StemName(std::string_view path);

}  // namespace brixo::interop
