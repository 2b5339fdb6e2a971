/*
 * Resolves file names, reads files up to a byte limit and replaces files through
 * fileio::Replacement. ReadFileOfAtMost builds on ReadFileStart and turns a longer file into a
 * failure. Reads and writes report a failure through *error, which must point to a string.
 */
#include "interop/file_access.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "fileio/bounded_read.h"
#include "fileio/file_rules.h"
#include "fileio/name_match.h"
#include "fileio/places.h"
#include "fileio/replacement.h"

namespace brixo::interop {

namespace {

// Must be called straight after the failing call, before another one can change errno.
std::string Reason() { return std::strerror(errno); }

}  // namespace

std::string ResolveName(std::string_view name) {
  if (name.find('/') != std::string_view::npos) return std::string(name);
  const fileio::NameMatcher names;
  return names.Match(name).value_or(std::string(name));
}

bool PathExists(const std::string& path) { return fileio::EntryExists(path); }

std::optional<std::vector<std::uint8_t>> ReadFileOfAtMost(const std::string& path, std::size_t most,
                                                          std::string_view what,
                                                          std::string* error) {
  bool longer = false;
  std::optional<std::vector<std::uint8_t>> bytes = ReadFileStart(path, most, &longer, error);
  // A file of exactly `most` bytes passes. For a longer one the part already read is dropped, so a
  // caller does not take a cut file for a whole one.
  if (bytes && longer) {
    *error = "the file is larger than " + std::string(what) + " can be (at most " +
             std::to_string(most) + " bytes)";
    bytes.reset();
  }
  return bytes;
}

std::optional<std::vector<std::uint8_t>> ReadFileStart(const std::string& path, std::size_t most,
                                                       bool* longer, std::string* error) {
  fileio::Failure why;
  std::optional<fileio::BoundedRead> read =
      fileio::ReadBounded(path, fileio::Reach::kAnywhere, most, 0, &why);
  // On failure *longer is left untouched, so it means something only when bytes are returned.
  if (!read) {
    *error = why.Describe();
    return std::nullopt;
  }
  *longer = !read->whole();
  return std::move(read->head);
}

bool WriteFileInOneStep(const std::string& path, std::span<const std::uint8_t> bytes, bool replace,
                        std::string* error) {
  // Refuses early, before a new file is begun. The name may still be taken in the meantime, so
  // Commit checks again below.
  if (!replace && PathExists(path)) {
    *error = "the file exists (--force replaces it)";
    return false;
  }
  fileio::Failure why;
  std::optional<fileio::Replacement> replacement =
      fileio::Replacement::Begin(path, fileio::Reach::kAnywhere, &why);
  if (!replacement) {
    *error = why.refusal == fileio::Refusal::kSystem
                 ? "cannot create a file beside it: " + why.Describe()
                 : why.Describe();
    return false;
  }
  // The bytes must be written and the descriptor closed before Commit, or the name could pass to
  // an incomplete file.
  if (!fileio::WriteAllAndClose(replacement->TakeDescriptor(), bytes)) {
    *error = Reason();
    return false;
  }
  // Without `replace` the name is taken only while it is still free.
  if (!replacement->Commit(!replace, &why)) {
    *error = why.error == EEXIST ? "the file exists (--force replaces it)" : why.Describe();
    return false;
  }
  return true;
}

std::string BaseName(std::string_view path) {
  // A path ending in a slash gives an empty name.
  const auto slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string StemName(std::string_view path) {
  std::string base = BaseName(path);
  const auto dot = base.find_last_of('.');
  // A dot in first place starts a hidden file's name, not an extension, so .pac stays whole;
  // a.b.pac loses just its last part and gives a.b.
  if (dot != std::string::npos && dot > 0) base.erase(dot);
  return base;
}

}  // namespace brixo::interop
