// The words for what an entry is and why a file was refused, the same on
// every system.
#include <cstring>

#include "fileio/file_rules.h"

namespace brixo::fileio {

// kUnknown leaves the switch for the general wording at the end, which Failure::Describe relies on
// when it has no exact kind to name.
std::string DescribeKind(EntryKind kind) {
  switch (kind) {
    case EntryKind::kMissing:
      return "no file";
    case EntryKind::kRegular:
      return "a regular file";
    case EntryKind::kDirectory:
      return "a directory";
    case EntryKind::kFifo:
      return "a FIFO (named pipe)";
    case EntryKind::kDevice:
      return "a device";
    case EntryKind::kSocket:
      return "a socket";
    case EntryKind::kLink:
      return "a symbolic link";
    case EntryKind::kUnknown:
      break;
  }
  return "not a regular file";
}

// Looks at the name itself first and follows it only when it is a link, so a dangling link is told
// apart from a name with no entry.
std::string DescribeName(const std::string& path) {
  const EntryKind entry = KindAt(path, false);
  if (entry == EntryKind::kMissing) return "no such file";
  if (entry != EntryKind::kLink) return DescribeKind(entry);
  const EntryKind end = KindAt(path, true);
  if (end == EntryKind::kMissing) return "a symbolic link that leads to no file";
  return "a symbolic link to " + DescribeKind(end);
}

std::string Failure::Describe() const {
  switch (refusal) {
    case Refusal::kNone:
      return "no failure";
    case Refusal::kLinkOutside:
      // Here kind describes the end of the link, not the link itself.
      if (kind == EntryKind::kMissing || kind == EntryKind::kUnknown) {
        return "a symbolic link that leads to no file";
      }
      // A regular file at the end means that only its place was refused, so the folder is named as
      // the reason.
      if (kind == EntryKind::kRegular) return "a symbolic link that leads out of the folder";
      return "a symbolic link to " + DescribeKind(kind) + ", not to a regular file";
    case Refusal::kNotRegular:
      // The unknown wording already says "not a regular file", so the suffix is added only to a
      // known kind, as in "a directory, not a regular file".
      return kind == EntryKind::kUnknown ? DescribeKind(kind)
                                         : DescribeKind(kind) + ", not a regular file";
    case Refusal::kNotWritable:
      return "the file is read-only (its permissions forbid writing)";
    case Refusal::kSystem:
      // The errno stored in the failure is used, since the global one may have changed since.
      return std::strerror(error);
    case Refusal::kLink:
      return "a symbolic link, which is never followed here";
    case Refusal::kForeign:
      return "a file of another user";
    case Refusal::kTooLarge:
      return "larger than the format can hold";
  }
  return "unknown failure";
}

}  // namespace brixo::fileio
