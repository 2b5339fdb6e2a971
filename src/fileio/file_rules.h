// The rules every file the program reads or replaces goes by, shared by the
// editor's file services and the converters: where a name may lead through
// symbolic links, which files may be written, and the opening of a file by
// those rules. Plain POSIX calls; nothing here knows the editor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brixo::fileio {

// Which files a name may lead to.
enum class Reach {
  // The editor's commands: a file of the current directory. A symbolic link
  // is followed only to a regular file in that same directory.
  kFolder,
  // The converters: any path the user names, links followed wherever they go.
  kAnywhere,
  // The program's own files (the recovery file and its lock): the name
  // itself, never followed through a link, and only a regular file of this
  // user. New files, and files replaced, are private to the user (0600).
  kPrivate,
};

// What a directory entry is, for the messages that name it.
enum class EntryKind {
  kUnknown,
  kMissing,  // no entry of that name (or a link that leads nowhere)
  kRegular,
  kDirectory,
  kFifo,
  kDevice,  // a character or block device
  kSocket,
  kLink,  // a symbolic link (where the name itself was looked at)
};

// What the entry at `path` is, looked at through its links or not.
EntryKind KindAt(const std::string& path, bool follow_links);
// The kind in words with its article ("a FIFO (named pipe)", "a device").
std::string DescribeKind(EntryKind kind);
// What the name `path` really is, in words for a message: "no such file",
// "a FIFO (named pipe)", "a symbolic link to a device", "a symbolic link
// that leads to no file", and so on.
std::string DescribeName(const std::string& path);

// Why a file was refused or an operation failed.
enum class Refusal {
  kNone,
  kLinkOutside,  // a link that leads out of the folder, or to no regular file
  kNotRegular,   // a directory, device or other non-file
  kNotWritable,  // the file's permissions forbid writing it
  kSystem,       // a system call failed; `error` holds its errno
  kLink,         // a symbolic link where the rules take no link (kPrivate)
  kForeign,      // a file of another user where the rules take only the user's own
  kTooLarge,     // more bytes than the format can hold
};

// The outcome of a failed call: the refusal, for kSystem the errno, and for
// kLinkOutside and kNotRegular what the name (or its link's end) really is.
struct Failure {
  Refusal refusal = Refusal::kNone;
  int error = 0;
  EntryKind kind = EntryKind::kUnknown;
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
// `reach`, with `flags` (O_RDONLY or O_RDWR; O_CLOEXEC is added). The open
// never blocks: it is made with O_NONBLOCK and the descriptor is checked
// with fstat, so a FIFO or device put in the file's place after the check
// is refused instead of waited on (a regular file then reads as usual). For
// the folder and for private files the final open never follows a link, so
// a link put in its place after the check is refused. A descriptor, or -1
// with *why set.
int OpenExisting(std::string_view name, Reach reach, int flags, Failure* why);

// Whether `dir` is a folder that no one but this user can change, as ssh
// asks of ~/.ssh: the folder, at the end of its links, belongs to the user
// and only the user may write it, and every folder above it belongs to the
// user or the superuser and no one else may write it (a sticky folder such
// as /tmp excepted, where no one may rename another's entries). "" when it
// is, else the reason in words.
std::string PrivateFolderFault(const std::string& dir);

}  // namespace brixo::fileio
