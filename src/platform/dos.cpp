// DOS services on a POSIX system: the console, free space, and files in the
// current directory matched as DOS matched them (case-insensitively).
#include "platform/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brixo::platform {
namespace {

std::string Lower(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A name the find-first could match: no path separator, no wildcard, no NUL.
bool PlainName(std::string_view name) {
  return !name.empty() && name.find_first_of(std::string_view("/\\*?\0", 5)) == name.npos;
}

bool IsRegularFile(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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

constexpr int kOpenFlags = O_CLOEXEC;
constexpr mode_t kNewFileMode = 0666;

}  // namespace

// Console --------------------------------------------------------------------

Console::Console(std::FILE* out) : out_(out), terminal_(::isatty(::fileno(out)) == 1) {}

Console::~Console() {
  if (coloured_) Print("\x1b[0m");
}

// The user's terminal holds their own work: it is never cleared.
void Console::Clear() {}

void Console::SetColour(int colour) {
  if (!terminal_) return;
  // DOS colour bits are blue 1, green 2, red 4; ANSI orders red 1, green 2, blue 4.
  constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const int c = colour & 15;
  const int code = ((c & 8) != 0 ? 90 : 30) + kAnsi[c & 7];
  Print("\x1b[" + std::to_string(code) + "m");
  coloured_ = true;
}

// Lines continue below what the terminal already shows, so nothing of it
// is written over.
void Console::MoveCursor(int, int) {}

void Console::Print(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fflush(out_);
}

void Console::PrintLine(std::string_view text) {
  std::string line(text);
  line += '\n';
  Print(line);
}

// DosFile --------------------------------------------------------------------

DosFile::DosFile(DosFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      hooks_(std::exchange(other.hooks_, nullptr)),
      written_(std::exchange(other.written_, false)) {}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    hooks_ = std::exchange(other.hooks_, nullptr);
    written_ = std::exchange(other.written_, false);
  }
  return *this;
}

DosFile::~DosFile() { Close(); }

long DosFile::ReadAt(std::int64_t offset, std::span<std::uint8_t> bytes) {
  if (fd_ < 0 || offset < 0) return -1;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pread(fd_, bytes.data() + done, bytes.size() - done,
                              static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;  // end of the file
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

bool DosFile::WriteAt(std::int64_t offset, std::span<const std::uint8_t> bytes) {
  if (fd_ < 0 || offset < 0) return false;
  // A kill hook may let only the first part of the write reach the file.
  const std::size_t allowed =
      hooks_ != nullptr ? hooks_->WritableBytes(bytes.size()) : bytes.size();
  const bool ok = WriteAll(offset, bytes.first(allowed));
  if (hooks_ != nullptr) hooks_->AfterWrite(allowed);
  return ok;
}

bool DosFile::WriteAll(std::int64_t offset, std::span<const std::uint8_t> bytes) {
  written_ = written_ || !bytes.empty();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::int64_t DosFile::Length() {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

bool DosFile::Sync() {
  const bool ok = fd_ >= 0 && ::fsync(fd_) == 0;
  if (ok && hooks_ != nullptr) hooks_->AfterStep();
  return ok;
}

bool DosFile::Close() {
  if (fd_ < 0) return false;
  const int fd = std::exchange(fd_, -1);
  // A close interrupted by a signal has still released the descriptor on Linux.
  const bool ok = ::close(fd) == 0 || errno == EINTR;
  if (written_ && hooks_ != nullptr) hooks_->AfterStep();
  return ok;
}

// Dos ------------------------------------------------------------------------

Dos::Dos(const MachineProfile& profile) : profile_(profile), hooks_(profile) {}

void Dos::BeforeOpen() const {
  if (hooks_.BeforeOpen()) Invalidate();
}

std::uint64_t Dos::FreeDiskBytes() const {
  if (profile_.disk_bytes) return *profile_.disk_bytes;
  struct statvfs fs {};
  if (::statvfs(".", &fs) != 0) return 0;
  const auto blocks = static_cast<std::uint64_t>(fs.f_bavail);
  const auto block_size = static_cast<std::uint64_t>(fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize);
  if (block_size != 0 && blocks > std::numeric_limits<std::uint64_t>::max() / block_size) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return blocks * block_size;
}

const Dos::Listing& Dos::CurrentListing() const {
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

std::optional<std::string> Dos::MatchName(std::string_view name) const {
  if (!PlainName(name)) return std::nullopt;
  // The exact name needs no listing.
  const std::string exact(name);
  if (IsRegularFile(exact)) return exact;
  if (const auto variants = CaseVariants(name)) {
    for (const std::string& v : *variants) {
      if (v != exact && IsRegularFile(v)) return v;
    }
    return std::nullopt;
  }
  const Listing& listing = CurrentListing();
  const auto found = listing.names.find(Lower(name));
  if (found == listing.names.end()) return std::nullopt;
  for (const std::string& candidate : found->second) {
    if (IsRegularFile(candidate)) return candidate;
  }
  return std::nullopt;
}

bool Dos::FileExists(std::string_view name) const {
  const auto match = MatchName(name);
  if (match) hooks_.Found(*match);
  return match.has_value();
}

DosFile Dos::Open(std::string_view name, bool create) const {
  BeforeOpen();
  if (hooks_.RefuseChange()) return DosFile();
  if (const auto match = MatchName(name)) {
    return DosFile(::open(match->c_str(), O_RDWR | kOpenFlags), &hooks_);
  }
  if (!create || !PlainName(name)) return DosFile();
  const std::string exact(name);
  Invalidate();
  return DosFile(::open(exact.c_str(), O_RDWR | O_CREAT | kOpenFlags, kNewFileMode), &hooks_);
}

DosFile Dos::OpenForReading(std::string_view name) const {
  BeforeOpen();
  const auto match = MatchName(name);
  if (!match) return DosFile();
  return DosFile(::open(match->c_str(), O_RDONLY | kOpenFlags), &hooks_);
}

DosFile Dos::CreateExclusive(std::string_view name) const {
  BeforeOpen();
  if (!PlainName(name) || hooks_.RefuseChange()) return DosFile();
  const std::string exact(name);
  Invalidate();
  return DosFile(::open(exact.c_str(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, kNewFileMode),
                 &hooks_);
}

bool Dos::Delete(std::string_view name) const {
  const auto match = MatchName(name);
  if (!match || hooks_.RefuseChange()) return false;
  Invalidate();
  return ::unlink(match->c_str()) == 0;
}

bool Dos::Replace(std::string_view from, std::string_view target) const {
  if (!PlainName(from) || !PlainName(target) || hooks_.RefuseChange()) return false;
  const std::string source = MatchName(from).value_or(std::string(from));
  const std::string destination = MatchName(target).value_or(std::string(target));
  Invalidate();
  const bool ok = ::rename(source.c_str(), destination.c_str()) == 0;
  if (ok) hooks_.AfterStep();
  return ok;
}

}  // namespace brixo::platform
