/*
 * Checks that a path is a folder or an existing file of an accepted kind, then makes its folder
 * current and returns the pack number.
 */
#include "control/open_place.h"

#include <filesystem>

#include "fileio/file_rules.h"
#include "fileio/places.h"
#include "interop/named_files.h"

namespace brixo {

// The pack and file names the converters read, too.
using interop::ExtensionOf;
using interop::kPackNameRule;
using interop::PackNumberOfName;

std::optional<int> EnterOpenPlace(const std::string& place, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path path = fileio::PathOf(place);
  fs::path folder = path;
  int pack = 0;
  if (!fs::is_directory(path, ec)) {
    const std::string name = fileio::TextOf(path.filename());
    const std::optional<int> number = PackNumberOfName(name);
    if (!number && ExtensionOf(name) != "FME" && ExtensionOf(name) != "PAL") {
      *error = place + ": not a folder, a pack, a frame file or a palette (" +
               std::string(kPackNameRule) + ")";
      return std::nullopt;
    }
    if (!fs::is_regular_file(path, ec)) {
      *error = place + ": " + fileio::DescribeName(place) +
               (fs::exists(path, ec) ? ", not a regular file" : "");
      return std::nullopt;
    }
    folder = path.parent_path();
    // A frame file or palette has no number and gives 0, as a folder does.
    pack = number.value_or(0);
  }
  // A bare file name has an empty parent path, so the directory stays; ec is still clear from the
  // successful is_regular_file, and the test below passes.
  if (!folder.empty()) fs::current_path(folder, ec);
  if (ec) {
    *error = place + ": cannot enter the folder: " + ec.message();
    return std::nullopt;
  }
  return pack;
}

}  // namespace brixo
