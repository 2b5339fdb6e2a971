/*
 * Finds the state folder from the environment and wraps a few POSIX file calls, reporting failure
 * as false or an empty string.
 */
#include "fileio/places.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace brixo::fileio {

namespace {
constexpr mode_t kPrivateFolderMode = 0700;
}  // namespace

std::string ProgramStateFolder() {
  // A relative XDG_STATE_HOME is passed over and HOME tried instead.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') {
    return std::string(state) + "/brixo";
  }
  if (const char* home = std::getenv("HOME"); home && home[0] != '\0') {
    return std::string(home) + "/.local/state/brixo";
  }
  return {};
}

bool MakeFolder(const std::string& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  const std::size_t slash = dir.find_last_of('/');
  // With none of /a/b/c there, the calls recurse up to /a, whose slash at 0 ends them.
  if (slash != std::string::npos && slash > 0 && !MakeFolder(dir.substr(0, slash))) return false;
  return ::mkdir(dir.c_str(), kPrivateFolderMode) == 0 || errno == EEXIST;
}

std::string WorkingFolder() {
  const std::unique_ptr<char, void (*)(void*)> cwd(::getcwd(nullptr, 0), &std::free);
  return cwd ? std::string(cwd.get()) : std::string();
}

bool EntryExists(const std::string& path) {
  struct stat st {};
  // lstat looks at the link itself, so a dangling link counts.
  return ::lstat(path.c_str(), &st) == 0;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

}  // namespace brixo::fileio
