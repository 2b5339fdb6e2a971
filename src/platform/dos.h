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
#include <vector>

#include "fileio/file_rules.h"
#include "fileio/name_match.h"
#include "fileio/replacement.h"
#include "platform/file_faults.h"
#include "platform/machine_profile.h"

namespace brixo::platform {

// The text console on a stream. A terminal is left as the user had it: the
// lines continue where its cursor stands (clearing and cursor moves do
// nothing), and a changed text colour is reset when the console goes away.
// Other streams get the plain lines, without escape sequences, and so does a
// terminal when NO_COLOR is set (not empty) or TERM is dumb.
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
  bool colour_allowed_;    // a terminal whose user lets it be coloured
  bool coloured_ = false;  // a colour was set on the terminal
  bool broken_ = false;    // a write failed: nothing more is written
};

// A file opened by Dos::Open; closed by its destructor if still open.
class DosFile {
 public:
  DosFile() = default;
  // `hooks` (may be null) sees every write, sync and close of the file.
  explicit DosFile(int fd, FileFaults* hooks = nullptr) : fd_(fd), hooks_(hooks) {}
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
  // Where the next bytes that hold data begin at or after `offset`, and
  // where the next hole (or the end) begins: a sparse file's holes are
  // skipped without reading them. Without the system's help every byte
  // counts as data.
  std::int64_t DataFrom(std::int64_t offset);
  std::int64_t HoleFrom(std::int64_t offset);
  // Sets the file's length; a longer file reads as zeros past the old end
  // and takes no disk space there.
  bool SetLength(std::int64_t length);
  bool Sync();  // flush to the disk
  bool Close();

 private:
  // Writes every byte of `bytes` at offset; false on an error.
  bool WriteAll(std::int64_t offset, std::span<const std::uint8_t> bytes);

  int fd_ = -1;
  FileFaults* hooks_ = nullptr;
  bool written_ = false;  // a write has reached the file
};

// A file being replaced (Dos::BeginReplace): the temporary file to write,
// and the replace that gives it the file's name (Dos::Commit). Dropped
// without a commit, it leaves the old file as it was and no temporary file.
struct DosReplacement {
  std::optional<fileio::Replacement> replace;
  DosFile file;
  bool is_open() const { return file.is_open(); }
};

// The files of the current directory go by the folder rules of
// fileio/file_rules.h: a name that is a symbolic link counts as a file of the
// directory, but it is opened or replaced only when it leads to a regular
// file in the same directory.
class Dos {
 public:
  explicit Dos(const MachineProfile& profile);

  // Routes every file operation through `faults` from now on (a test build's
  // fault hooks; they must outlive this object and its files).
  void InstallFaults(FileFaults& faults) { hooks_ = &faults; }

  // Free bytes for the user on the current directory's file system.
  std::uint64_t FreeDiskBytes() const;

  // Find-first: a regular file (or a symbolic link) of this name exists in
  // the current directory. Names match case-insensitively; one with a path
  // separator or a wildcard matches nothing.
  bool FileExists(std::string_view name) const;

  // The directory entry that a name matches (as stored on disk), if any.
  std::optional<std::string> MatchName(std::string_view name) const;

  // Opens the matching file for reading and writing; with `create`, a missing
  // file is created with the name exactly as given.
  DosFile Open(std::string_view name, bool create) const;
  // Opens the matching file for reading; when it cannot, *why (if given)
  // says whether the folder rules refused it.
  DosFile OpenForReading(std::string_view name, fileio::Failure* why = nullptr) const;
  // Starts replacing the matching file (or a new file of the exact name):
  // see fileio::Replacement. Not open, with *why set, when refused.
  DosReplacement BeginReplace(std::string_view name, fileio::Failure* why) const;
  // Gives a complete, synced and closed replacement its file's name.
  bool Commit(DosReplacement& replacement, fileio::Failure* why) const;

 private:
  void Invalidate() const { names_.Invalidate(); }

  // Tells the installed faults of an open, which may delete a file right then.
  void BeforeOpen() const;

  const MachineProfile& profile_;
  fileio::NameMatcher names_;
  FileFaults* hooks_;
};

}  // namespace brixo::platform
