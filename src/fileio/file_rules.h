// The rules every file the program reads or replaces goes by, shared by the
// editor's file services and the converters: where a name may lead through
// symbolic links, which files may be written, and the opening of a file by
// those rules. Plain POSIX calls; nothing here knows the editor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brixo::fileio {

// Which files a name may lead to.
enum class Reach {
  // The editor's commands: a file of the current directory. A symbolic link
  // is followed only to a regular file in that same directory.
  kFolder,
  // The converters: any path the user names, links followed wherever they go.
  kAnywhere,
};

// Why a file was refused or an operation failed.
enum class Refusal {
  kNone,
  kLinkOutside,  // a link that leads out of the folder, or to no regular file
  kNotRegular,   // a directory, device or other non-file
  kNotWritable,  // the file's permissions forbid writing it
  kSystem,       // a system call failed; `error` holds its errno
};

// The outcome of a failed call: the refusal and, for kSystem, the errno.
struct Failure {
  Refusal refusal = Refusal::kNone;
  int error = 0;
  // A short reason in words, for the converters' messages.
  std::string Describe() const;
};

// Where `name` leads, found without opening it.
struct Destination {
  std::string path;     // the file to read or replace: the name, or the end of its links
  bool exists = false;  // a regular file is there
  bool linked = false;  // `name` is a symbolic link to `path`
};

// Follows `name` through its links by the rules of `reach`. A name that
// leads nowhere yet (no entry at all) is its own destination, not existing.
// false with *why set when the name is refused.
bool FindDestination(std::string_view name, Reach reach, Destination* out, Failure* why);

// Whether the permission bits let this process write the file at `path`. A
// file without any write bit counts as read-only for every user, the
// superuser included, as the read-only attribute of a DOS file did.
bool MayWrite(const std::string& path);

// Opens an existing regular file that `name` leads to by the rules of
// `reach`, with `flags` (O_RDONLY or O_RDWR; O_CLOEXEC is added). For the
// folder the final open never follows a link, so a link put in its place
// after the check is refused. A descriptor, or -1 with *why set.
int OpenExisting(std::string_view name, Reach reach, int flags, Failure* why);

// Reads `fd` to its end and closes it (on every path). Nothing, with errno
// set, on a read error.
std::optional<std::vector<std::uint8_t>> ReadAllAndClose(int fd);

}  // namespace brixo::fileio
