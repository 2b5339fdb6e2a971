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
#include <unordered_map>
#include <vector>

#include "platform/fault_hooks.h"
#include "platform/machine_profile.h"

namespace brixo::platform {

// The text console on a stream. A terminal is left as the user had it: the
// lines continue where its cursor stands (clearing and cursor moves do
// nothing), and a changed text colour is reset when the console goes away.
// Other streams get the plain lines, without escape sequences.
class Console {
 public:
  explicit Console(std::FILE* out);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  void Clear();
  void SetColour(int colour);            // text foreground, 0..15
  void MoveCursor(int row, int column);  // from 1
  void Print(std::string_view text);     // without a line end
  void PrintLine(std::string_view text);

 private:
  std::FILE* out_;
  bool terminal_;
  bool coloured_ = false;  // a colour was set on the terminal
};

// A file opened by Dos::Open; closed by its destructor if still open.
class DosFile {
 public:
  DosFile() = default;
  // `hooks` (may be null) sees every write, sync and close of the file.
  explicit DosFile(int fd, FaultHooks* hooks = nullptr) : fd_(fd), hooks_(hooks) {}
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
  // Writes every byte of `bytes` at offset; false on an error.
  bool WriteAll(std::int64_t offset, std::span<const std::uint8_t> bytes);

  int fd_ = -1;
  FaultHooks* hooks_ = nullptr;
  bool written_ = false;  // a write has reached the file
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

  // How long a listing stays doubtful after a change of the directory: a
  // change within the file system's timestamp step would leave the mtime as
  // it was, so a listing read that soon after a change is not reused. File
  // systems with whole-second stamps (nanoseconds 0) step up to 2 s; the
  // others step by a kernel tick.
  static constexpr std::int64_t kCoarseStepNanoseconds = 2'100'000'000;
  static constexpr std::int64_t kFineStepNanoseconds = 50'000'000;

 private:
  // The current directory's names, lower-cased to the names on disk (sorted,
  // more than one where names differ only in case).
  struct Listing {
    bool valid = false;
    bool trusted = false;  // read well after the directory's last change
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t mtime_sec = 0;
    long mtime_nsec = 0;
    std::unordered_map<std::string, std::vector<std::string>> names;
  };

  // The listing, read again when the directory is another one or has changed.
  const Listing& CurrentListing() const;
  void Invalidate() const { listing_.valid = false; }

  // Counts an open for the fault hooks, which may delete a file right then.
  void BeforeOpen() const;

  const MachineProfile& profile_;
  mutable Listing listing_;
  mutable FaultHooks hooks_;
};

}  // namespace brixo::platform
