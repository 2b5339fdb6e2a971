// Names of the current directory matched as DOS matched them: without
// regard to case, never through a path separator or a wildcard. Shared by
// the editor's file services and the converters, which find bare names the
// way the editor does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brixo::fileio {

// A name the find-first could match: no path separator, no wildcard, no NUL.
bool IsPlainName(std::string_view name);

// Matches names against the current directory, keeping its listing between
// calls while the directory is unchanged.
class NameMatcher {
 public:
  // The directory entry (as stored on disk) that `name` matches: a regular
  // file, or a symbolic link whatever it leads to. Names match
  // case-insensitively; the exact spelling is preferred, then the first in
  // sorted order. Nothing for a name that is not plain.
  std::optional<std::string> Match(std::string_view name) const;

  // Forgets the listing (the directory has just been changed).
  void Invalidate() const { listing_.valid = false; }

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

  mutable Listing listing_;
};

}  // namespace brixo::fileio
