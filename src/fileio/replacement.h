// The crash-safe replace of a file: the new content goes to a temporary file
// beside the file it replaces, which takes the file's name in one rename
// once it is complete and on the disk. Used by the editor's Save and Extract
// and by the converters alike.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fileio/file_rules.h"

namespace brixo::fileio {

class Replacement {
 public:
  // Starts the replace of the file `name` leads to (by the rules of
  // `reach`): a name that is a link replaces the link's target and leaves
  // the link as it is. An existing file that may not be written is refused.
  // Temporaries that killed runs left for this file are removed first. The
  // temporary file is created with O_CREAT | O_EXCL under an unguessable
  // hidden name in the target's directory, with the old file's permission
  // bits and (where the user may set it) its group; a new file gets 0666
  // less the umask, and a private file (Reach::kPrivate) always 0600.
  // Nothing, with *why set, when it cannot start.
  static std::optional<Replacement> Begin(std::string_view name, Reach reach, Failure* why);

  Replacement(Replacement&& other) noexcept;
  Replacement& operator=(Replacement&& other) noexcept;
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  // Removes the temporary file unless it has taken the target's name.
  ~Replacement();

  // The descriptor of the temporary file, read-write, handed over once: the
  // caller writes, syncs and closes it before Commit.
  int TakeDescriptor();
  // The file being replaced (the end of the name's links) and whether it
  // existed when the replace began.
  const std::string& target() const { return target_; }
  bool existed() const { return existed_; }
  const std::string& temporary() const { return temporary_; }

  // Gives the complete temporary file the target's name. With
  // `keep_existing` it takes the name only while no file holds it (a file
  // that appeared meanwhile stays and the call fails with EEXIST).
  bool Commit(bool keep_existing, Failure* why);

 private:
  Replacement(std::string target, std::string temporary, bool existed, int fd, int lock_fd);
  // Closes the descriptors and removes the temporary file unless committed.
  void Release();

  std::string target_;
  std::string temporary_;
  bool existed_ = false;
  int fd_ = -1;       // until TakeDescriptor
  int lock_fd_ = -1;  // holds the temporary's lock until the end
  bool done_ = false;
};

// The hidden name of a temporary file for `target` ("dir/.NAME.brixo-"
// followed by 16 hex digits); `suffix` is those digits. A NAME so long that
// the temporary's name would pass 255 bytes is cut to fit.
std::string TemporaryName(const std::string& target, std::string_view suffix);
// Whether `entry` (a name in the target's directory) is a temporary of this
// form for the file named `base`.
bool IsTemporaryFor(std::string_view entry, std::string_view base);

// Removes the temporaries of the file `target` that killed runs left beside
// it: regular files of this user that no running writer holds locked. Links
// and other users' files are never touched.
void RemoveStaleTemporaries(const std::string& target);

// Writes all of `bytes` to `fd`, syncs it to the disk and closes it (the
// descriptor is closed on every path). false with errno set on a failure.
bool WriteAllAndClose(int fd, std::span<const std::uint8_t> bytes);

// Replaces the file `name` leads to (by the rules of `reach`) with `bytes`
// in one step, and syncs its directory so that the new name survives a
// crash. Nothing changes, with *why set, when it fails.
bool ReplaceWhole(std::string_view name, Reach reach, std::span<const std::uint8_t> bytes,
                  Failure* why);

}  // namespace brixo::fileio
