// The DOS services the editor uses: the text console, the free space of the
// current drive, and files in the current directory. No call ends the
// process on an error; each reports failure to its caller.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/machine_profile.h"

namespace brixo::platform {

class Console {
 public:
  explicit Console(std::FILE* out);
  void Clear();
  void SetColour(int colour);           // text foreground, 0..15
  void MoveCursor(int row, int column); // from 1
  void Print(std::string_view text);    // without a line end
  void PrintLine(std::string_view text);

 private:
  std::FILE* out_;
  bool terminal_;
};

// A file opened by Dos::Open; closed by its destructor if still open.
class DosFile {
 public:
  DosFile() = default;
  explicit DosFile(int fd) : fd_(fd) {}
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  ~DosFile();

  bool is_open() const { return fd_ >= 0; }
  // Bytes read at offset (short at the end of the file), or -1 on error.
  long ReadAt(std::int64_t offset, std::span<std::uint8_t> bytes);
  // true when every byte was written.
  bool WriteAt(std::int64_t offset, std::span<const std::uint8_t> bytes);
  std::int64_t Length();  // -1 on error
  bool Sync();            // flush to the disk
  bool Close();

 private:
  int fd_ = -1;
};

class Dos {
 public:
  explicit Dos(const MachineProfile& profile);

  // Free bytes for the user on the current directory's file system.
  std::uint64_t FreeDiskBytes() const;

  // Find-first: a regular file of this name exists in the current directory.
  // Names match case-insensitively; one with a path separator or a wildcard
  // matches nothing.
  bool FileExists(std::string_view name) const;

  // The directory entry that a name matches (as stored on disk), if any.
  std::optional<std::string> MatchName(std::string_view name) const;

  // Opens the matching file for reading and writing; with `create`, a missing
  // file is created with the name exactly as given.
  DosFile Open(std::string_view name, bool create) const;
  DosFile OpenForReading(std::string_view name) const;
  // Creates a new file that did not exist (for a temporary file).
  DosFile CreateExclusive(std::string_view name) const;
  bool Delete(std::string_view name) const;
  // Replaces `target` (or the file that matches it) by `from` in one step.
  bool Replace(std::string_view from, std::string_view target) const;

 private:
  const MachineProfile& profile_;
};

}  // namespace brixo::platform
