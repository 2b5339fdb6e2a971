// The crash-safe replace with the Windows API: the temporary is created
// beside the target with CREATE_NEW, flushed with FlushFileBuffers and takes
// the target's name with MoveFileExW (write-through). A target another
// program holds open without sharing its deletion (a virus scanner, a
// thumbnail cache) is retried for a bounded time before the replace fails;
// the temporary is removed then and the target left as it was.
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <random>
#include <utility>

#include "fileio/replacement.h"
#include "fileio/windows_paths.h"

namespace brixo::fileio {

namespace {

constexpr std::string_view kTemporaryMark = ".brixo-";
constexpr std::size_t kSuffixDigits = 16;
// Fresh names tried before giving up; a clash of 64 random bits is a sign
// that something else is wrong.
constexpr int kCreateAttempts = 8;
// How long a target held open by another program is waited for: tries and
// the pause between them (two seconds in all).
constexpr int kMoveAttempts = 40;
constexpr DWORD kMovePauseMilliseconds = 50;

std::string DirectoryPrefixOf(const std::string& path) {
  const auto cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string BaseOf(const std::string& path) {
  const auto cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// 16 hex digits from the system's random source.
std::string RandomSuffix() {
  std::random_device device;
  const std::uint64_t bits = (static_cast<std::uint64_t>(device()) << 32) ^ device();
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(kSuffixDigits, '0');
  for (std::size_t i = 0; i < kSuffixDigits; ++i) out[i] = kHex[(bits >> (4 * i)) & 15u];
  return out;
}

bool Fail(Failure* why, Refusal refusal, int error = 0) {
  if (why != nullptr) *why = Failure{refusal, error};
  return false;
}

// Errors that mean another program has the target open for now.
bool HeldOpen(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_ACCESS_DENIED || error == ERROR_USER_MAPPED_FILE;
}

}  // namespace

std::string TemporaryName(const std::string& target, std::string_view suffix) {
  return DirectoryPrefixOf(target) + "." + BaseOf(target) + std::string(kTemporaryMark) +
         std::string(suffix);
}

bool IsTemporaryFor(std::string_view entry, std::string_view base) {
  const std::size_t head = 1 + base.size() + kTemporaryMark.size();
  if (entry.size() != head + kSuffixDigits || entry[0] != '.') return false;
  if (entry.substr(1, base.size()) != base) return false;
  if (entry.substr(1 + base.size(), kTemporaryMark.size()) != kTemporaryMark) return false;
  for (const char c : entry.substr(head)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// A running writer holds its temporary open without sharing its deletion,
// so the delete fails for a temporary in use; links and folders are skipped.
void RemoveStaleTemporaries(const std::string& target) {
  const std::wstring wide = Widen(target);
  if (wide.empty()) return;
  const std::wstring folder = FolderOf(wide);
  const std::wstring prefix = folder == L"." ? L"" : folder + L"\\";
  const std::string base = BaseOf(target);
  WIN32_FIND_DATAW found{};
  const std::wstring pattern = prefix + L"." + LeafOf(wide) + L".brixo-*";
  HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    constexpr DWORD kSkipped = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    if ((found.dwFileAttributes & kSkipped) != 0) continue;
    if (!IsTemporaryFor(Narrow(found.cFileName), base)) continue;
    ::DeleteFileW((prefix + found.cFileName).c_str());
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}

std::optional<Replacement> Replacement::Begin(std::string_view name, Reach reach, Failure* why) {
  Destination destination;
  if (!FindDestination(name, reach, &destination, why)) return std::nullopt;
  if (destination.exists && !MayWrite(destination.path)) {
    Fail(why, Refusal::kNotWritable);
    return std::nullopt;
  }
  RemoveStaleTemporaries(destination.path);

  std::string temporary;
  HANDLE h = INVALID_HANDLE_VALUE;
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 0; attempt < kCreateAttempts && h == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = TemporaryName(destination.path, RandomSuffix());
    h = ::CreateFileW(Widen(temporary).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    error = ::GetLastError();
    if (h == INVALID_HANDLE_VALUE && error != ERROR_FILE_EXISTS) break;
  }
  if (h == INVALID_HANDLE_VALUE) {
    Fail(why, Refusal::kSystem, ErrnoOf(error));
    return std::nullopt;
  }
  // The second handle holds the temporary (against a later run's clean-up)
  // after the writer has closed its own.
  HANDLE writer = INVALID_HANDLE_VALUE;
  const HANDLE self = ::GetCurrentProcess();
  if (!::DuplicateHandle(self, h, self, &writer, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    ::CloseHandle(h);
    ::DeleteFileW(Widen(temporary).c_str());
    Fail(why, Refusal::kSystem, ErrnoOf(::GetLastError()));
    return std::nullopt;
  }
  const int lock_fd = DescriptorOf(h, _O_RDWR);
  const int fd = DescriptorOf(writer, _O_RDWR);
  Replacement replacement(destination.path, temporary, destination.exists, fd, lock_fd);
  if (fd < 0 || lock_fd < 0) {
    Fail(why, Refusal::kSystem, EMFILE);
    return std::nullopt;
  }
  return replacement;
}

void Replacement::Release() {
  if (fd_ >= 0) ::_close(std::exchange(fd_, -1));
  if (lock_fd_ >= 0) ::_close(std::exchange(lock_fd_, -1));
  if (!done_) ::DeleteFileW(Widen(temporary_).c_str());
  done_ = true;
}

bool Replacement::Commit(bool keep_existing, Failure* why) {
  if (done_) return Fail(why, Refusal::kSystem, EINVAL);
  // The move opens the temporary for deletion, which the holding handle
  // does not share.
  if (lock_fd_ >= 0) ::_close(std::exchange(lock_fd_, -1));
  const std::wstring from = Widen(temporary_);
  const std::wstring to = Widen(target_);
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (keep_existing ? 0 : MOVEFILE_REPLACE_EXISTING);
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 0; attempt < kMoveAttempts; ++attempt) {
    if (attempt > 0) ::Sleep(kMovePauseMilliseconds);
    if (::MoveFileExW(from.c_str(), to.c_str(), flags)) {
      done_ = true;
      return true;
    }
    error = ::GetLastError();
    if (!HeldOpen(error)) return Fail(why, Refusal::kSystem, ErrnoOf(error));
  }
  // Still held after the wait. The system says "access denied" for a file in
  // use as often as "sharing violation"; a read-only target was refused when
  // the replace began, so either means another program has it open.
  return Fail(why, Refusal::kSystem, EBUSY);
}

bool WriteAllAndClose(int fd, std::span<const std::uint8_t> bytes) {
  // Writes go in pieces an int can count.
  constexpr std::size_t kPiece = 1u << 30;
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const auto piece = static_cast<unsigned>(std::min(kPiece, bytes.size() - done));
    const int wrote = ::_write(fd, bytes.data() + done, piece);
    ok = wrote > 0;
    if (ok) done += static_cast<std::size_t>(wrote);
  }
  if (ok && !::FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)))) {
    errno = ErrnoOf(::GetLastError());
    ok = false;
  }
  const int saved = errno;
  const bool closed = ::_close(fd) == 0;
  if (!ok) errno = saved;
  return ok && closed;
}

bool ReplaceWhole(std::string_view name, Reach reach, std::span<const std::uint8_t> bytes,
                  Failure* why) {
  std::optional<Replacement> replacement = Replacement::Begin(name, reach, why);
  if (!replacement) return false;
  if (!WriteAllAndClose(replacement->TakeDescriptor(), bytes)) {
    return Fail(why, Refusal::kSystem, errno);
  }
  // MOVEFILE_WRITE_THROUGH returns once the new name is on the disk.
  return replacement->Commit(false, why);
}

}  // namespace brixo::fileio
