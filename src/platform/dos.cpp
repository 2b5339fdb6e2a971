// DOS services on a modern system: the console, free space, and files in
// the current directory matched as DOS matched them (case-insensitively).
// The system calls under them are in dos_calls*.cpp.
#include "platform/dos.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos_calls.h"

namespace brixo::platform {

// Console --------------------------------------------------------------------

namespace {

// Whether the user lets programs colour their terminal: not with NO_COLOR
// set to anything but "", nor on a terminal that TERM calls dumb.
bool ColourAllowed() {
  const char* no_color = std::getenv("NO_COLOR");
  if (no_color != nullptr && no_color[0] != '\0') return false;
  const char* term = std::getenv("TERM");
  return term == nullptr || std::string_view(term) != "dumb";
}

}  // namespace

Console::Console(std::FILE* out)
    : out_(out), colour_allowed_(calls::IsTerminal(out) && ColourAllowed()) {}

// Resets the colour only if SetColour sent one, which it does only on a terminal, so redirected
// output gets no escape sequence from here.
Console::~Console() {
  if (coloured_) Print("\x1b[0m");
}

// The user's terminal holds their own work: it is never cleared.
void Console::Clear() {}

void Console::SetColour(int colour) {
  if (!colour_allowed_) return;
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
  if (broken_) return;
  // A stream that failed once (a pipe whose reader has gone, a full disk)
  // gets nothing more; the editor itself goes on.
  const bool wrote = std::fwrite(text.data(), 1, text.size(), out_) == text.size();
  broken_ = std::fflush(out_) != 0 || !wrote;
}

// Joins text and newline first so that both go out in a single Print with one flush.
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
    // Must run before the members are replaced: it releases the descriptor held so far and reports
    // to the hooks that belong to it. The self-assignment test above keeps this from closing the
    // very file being moved.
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
    const long n = calls::ReadAt(fd_, bytes.data() + done, bytes.size() - done,
                                 offset + static_cast<std::int64_t>(done));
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
  // first() requires allowed to be no larger than bytes.size(). The result covers this allowed
  // part, and the hook below is told of it whether or not the write succeeded.
  const bool ok = WriteAll(offset, bytes.first(allowed));
  if (hooks_ != nullptr) hooks_->AfterWrite(allowed);
  return ok;
}

bool DosFile::WriteAll(std::int64_t offset, std::span<const std::uint8_t> bytes) {
  written_ = written_ || !bytes.empty();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const long n = calls::WriteAt(fd_, bytes.data() + done, bytes.size() - done,
                                  offset + static_cast<std::int64_t>(done));
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::int64_t DosFile::Length() { return fd_ < 0 ? -1 : calls::Length(fd_); }

// Systems without SEEK_DATA (the browser's file system) count every byte
// as data.
std::int64_t DosFile::DataFrom(std::int64_t offset) {
#ifdef SEEK_DATA
  const off_t at = fd_ < 0 ? -1 : ::lseek(fd_, static_cast<off_t>(offset), SEEK_DATA);
  if (at >= 0) return static_cast<std::int64_t>(at);
  return errno == ENXIO ? Length() : offset;  // ENXIO: no data past the offset
#else
  return offset;
#endif
}

std::int64_t DosFile::HoleFrom(std::int64_t offset) {
#ifdef SEEK_HOLE
  const off_t at = fd_ < 0 ? -1 : ::lseek(fd_, static_cast<off_t>(offset), SEEK_HOLE);
  if (at >= 0) return static_cast<std::int64_t>(at);
#else
  static_cast<void>(offset);
#endif
  return Length();
}

bool DosFile::SetLength(std::int64_t length) {
  return fd_ >= 0 && length >= 0 && calls::SetLength(fd_, length);
}

bool DosFile::Sync() {
  const bool ok = fd_ >= 0 && calls::Sync(fd_);
  if (ok && hooks_ != nullptr) hooks_->AfterStep();
  return ok;
}

bool DosFile::Close() {
  if (fd_ < 0) return false;
  const int fd = std::exchange(fd_, -1);
  const bool ok = calls::Close(fd);
  if (written_ && hooks_ != nullptr) hooks_->AfterStep();
  return ok;
}

// Dos ------------------------------------------------------------------------

namespace {

// What a Dos without installed faults goes through: every operation passes.
FileFaults& NoFaults() {
  // Built on first use and shared by every Dos, so hooks_ starts out non-null and the methods
  // below call it without a test.
  static FileFaults none;
  return none;
}

}  // namespace

Dos::Dos(const MachineProfile& profile) : profile_(profile), hooks_(&NoFaults()) {}

// The opening methods call this before MatchName, so that the lookup comes after any Invalidate
// the hook asks for.
void Dos::BeforeOpen() const {
  if (hooks_->BeforeOpen()) Invalidate();
}

std::uint64_t Dos::FreeDiskBytes() const {
  if (profile_.disk_bytes) return *profile_.disk_bytes;
  return calls::FreeBytesHere();
}

std::optional<std::string> Dos::MatchName(std::string_view name) const {
  return names_.Match(name);
}

bool Dos::FileExists(std::string_view name) const {
  const auto match = MatchName(name);
  if (match) hooks_->Found(*match);
  return match.has_value();
}

DosFile Dos::Open(std::string_view name, bool create) const {
  BeforeOpen();
  if (hooks_->RefuseChange()) return DosFile();
  if (const auto match = MatchName(name)) {
    return DosFile(fileio::OpenExisting(*match, fileio::Reach::kFolder, O_RDWR, nullptr), hooks_);
  }
  if (!create || !fileio::IsPlainName(name)) return DosFile();
  const std::string exact(name);
  Invalidate();
  return DosFile(calls::Create(exact, false), hooks_);
}

DosFile Dos::OpenForReading(std::string_view name, fileio::Failure* why) const {
  BeforeOpen();
  const auto match = MatchName(name);
  if (!match) {
    // A name without a match is reported as ENOENT; here why may be null, unlike in BeginReplace
    // and Commit.
    if (why != nullptr) *why = fileio::Failure{fileio::Refusal::kSystem, ENOENT};
    return DosFile();
  }
  return DosFile(fileio::OpenExisting(*match, fileio::Reach::kFolder, O_RDONLY, why), hooks_);
}

DosReplacement Dos::BeginReplace(std::string_view name, fileio::Failure* why) const {
  BeforeOpen();
  DosReplacement out;
  if (!fileio::IsPlainName(name) || hooks_->RefuseChange()) {
    *why = fileio::Failure{fileio::Refusal::kSystem, fileio::IsPlainName(name) ? EROFS : EINVAL};
    return out;
  }
  // Keeps the spelling of a file already there, so the replacement lands on it; otherwise the name
  // is used as given.
  const std::string target = MatchName(name).value_or(std::string(name));
  Invalidate();
  out.replace = fileio::Replacement::Begin(target, fileio::Reach::kFolder, why);
  // The descriptor moves to out.file, which the caller writes through and must close before
  // Commit.
  if (out.replace) out.file = DosFile(out.replace->TakeDescriptor(), hooks_);
  return out;
}

bool Dos::Commit(DosReplacement& replacement, fileio::Failure* why) const {
  // Refuses while the file is still open, so a written file's Close has reported its step before
  // the commit reports its own.
  if (!replacement.replace || replacement.file.is_open()) {
    *why = fileio::Failure{fileio::Refusal::kSystem, EINVAL};
    return false;
  }
  if (hooks_->RefuseChange()) {
    *why = fileio::Failure{fileio::Refusal::kSystem, EROFS};
    return false;
  }
  Invalidate();
  const bool ok = replacement.replace->Commit(false, why);
  if (ok) hooks_->AfterStep();
  return ok;
}

}  // namespace brixo::platform
