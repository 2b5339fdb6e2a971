#include "fileio/name_match.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <utility>

namespace brixo::fileio {

namespace {

std::string Lower(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A regular file, or a symbolic link whatever it leads to: the name is taken
// either way, and the open says whether the link may be followed.
bool IsFileEntry(const std::string& name) {
  struct stat st {};
  if (::lstat(name.c_str(), &st) != 0) return false;
  return S_ISLNK(st.st_mode) || S_ISREG(st.st_mode);
}

// Names with at most this many letters are matched by trying each spelling
// (2^letters lookups), which costs the same in a folder of any size and
// needs no listing; longer names are looked up in the listing.
constexpr int kProbeLetters = 4;

// Every spelling of `name` in upper and lower case letters, sorted (so the
// first match is the one the listing would give), or nothing when it has
// more than kProbeLetters letters.
std::optional<std::vector<std::string>> CaseVariants(std::string_view name) {
  std::vector<std::size_t> letters;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) letters.push_back(i);
  }
  if (letters.size() > static_cast<std::size_t>(kProbeLetters)) return std::nullopt;
  std::vector<std::string> variants;
  const std::string lower = Lower(name);
  for (unsigned mask = 0; mask < (1u << letters.size()); ++mask) {
    std::string v = lower;
    for (std::size_t bit = 0; bit < letters.size(); ++bit) {
      if ((mask >> bit & 1u) != 0) v[letters[bit]] = static_cast<char>(v[letters[bit]] - 'a' + 'A');
    }
    variants.push_back(std::move(v));
  }
  std::sort(variants.begin(), variants.end());
  return variants;
}

}  // namespace

bool IsPlainName(std::string_view name) {
  return !name.empty() && name.find_first_of(std::string_view("/\\*?\0", 5)) == name.npos;
}

const NameMatcher::Listing& NameMatcher::CurrentListing() const {
  struct stat dir {};
  if (::stat(".", &dir) != 0) {
    listing_ = Listing{};
    return listing_;
  }
  const auto device = static_cast<std::uint64_t>(dir.st_dev);
  const auto inode = static_cast<std::uint64_t>(dir.st_ino);
  const auto sec = static_cast<std::int64_t>(dir.st_mtim.tv_sec);
  const long nsec = dir.st_mtim.tv_nsec;
  if (listing_.valid && listing_.trusted && listing_.device == device && listing_.inode == inode &&
      listing_.mtime_sec == sec && listing_.mtime_nsec == nsec) {
    return listing_;
  }
  Listing fresh;
  fresh.device = device;
  fresh.inode = inode;
  fresh.mtime_sec = sec;
  fresh.mtime_nsec = nsec;
  const std::unique_ptr<DIR, int (*)(DIR*)> handle(::opendir("."), &::closedir);
  if (handle) {
    while (const dirent* entry = ::readdir(handle.get())) {
      const std::string_view name(entry->d_name);
      if (name == "." || name == "..") continue;
      fresh.names[Lower(name)].emplace_back(name);
    }
    for (auto& [key, names] : fresh.names) {
      if (names.size() > 1) std::sort(names.begin(), names.end());
    }
    fresh.valid = true;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t age = (static_cast<std::int64_t>(now.tv_sec) - sec) * 1'000'000'000 +
                             (static_cast<std::int64_t>(now.tv_nsec) - nsec);
    fresh.trusted = age > (nsec == 0 ? kCoarseStepNanoseconds : kFineStepNanoseconds);
  }
  listing_ = std::move(fresh);
  return listing_;
}

std::optional<std::string> NameMatcher::Match(std::string_view name) const {
  if (!IsPlainName(name)) return std::nullopt;
  // The exact name needs no listing.
  const std::string exact(name);
  if (IsFileEntry(exact)) return exact;
  if (const auto variants = CaseVariants(name)) {
    for (const std::string& v : *variants) {
      if (v != exact && IsFileEntry(v)) return v;
    }
    return std::nullopt;
  }
  const Listing& listing = CurrentListing();
  const auto found = listing.names.find(Lower(name));
  if (found == listing.names.end()) return std::nullopt;
  for (const std::string& candidate : found->second) {
    if (IsFileEntry(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace brixo::fileio
