#include "fileio/replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <random>
#include <utility>

namespace brixo::fileio {

namespace {

// TemporaryName and IsTemporaryFor both depend on this mark and the digit count. If the two
// functions disagreed, leftovers would no longer be recognised.
constexpr std::string_view kTemporaryMark = ".brixo-";
constexpr std::size_t kSuffixDigits = 16;
// Fresh names tried before giving up; a clash of 64 random bits is a sign
// that something else is wrong.
constexpr int kCreateAttempts = 8;
constexpr mode_t kNewFileMode = 0666;  // less the umask, as any new file
constexpr mode_t kPrivateMode = 0600;  // until the old file's bits are set
// Drops the file type from st_mode and keeps the permission, set-id and sticky bits: 0100644
// becomes 0644.
constexpr mode_t kPermissionBits = 07777;

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// 16 hex digits from the system's random source (getentropy, which the
// browser build has too).
std::string RandomSuffix() {
  std::uint64_t bits = 0;
  if (::getentropy(&bits, sizeof bits) != 0) {
    std::random_device device;
    bits = (static_cast<std::uint64_t>(device()) << 32) ^ device();
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(kSuffixDigits, '0');
  // Takes four bits at a time, lowest first, so the value 0x1f gives "f1" followed by fourteen
  // zeros.
  for (std::size_t i = 0; i < kSuffixDigits; ++i) out[i] = kHex[(bits >> (4 * i)) & 15u];
  return out;
}

bool Fail(Failure* why, Refusal refusal, int error = 0) {
  if (why != nullptr) *why = Failure{refusal, error};
  return false;
}

}  // namespace

namespace {

// The most bytes a name in a folder may have (NAME_MAX of the common file
// systems), and the part of a target's name its temporary keeps: all of it
// unless the temporary's dot, mark and digits would take it past that.
constexpr std::size_t kLongestName = 255;
std::string_view TemporaryStem(std::string_view base) {
  return base.substr(0, kLongestName - 1 - kTemporaryMark.size() - kSuffixDigits);
}

}  // namespace

std::string TemporaryName(const std::string& target, std::string_view suffix) {
  const std::string dir = DirectoryOf(target);
  const std::string prefix = target.find('/') == std::string::npos ? "" : dir + "/";
  return prefix + "." + std::string(TemporaryStem(BaseOf(target))) + std::string(kTemporaryMark) +
         std::string(suffix);
}

bool IsTemporaryFor(std::string_view entry, std::string_view whole_base) {
  const std::string_view base = TemporaryStem(whole_base);
  const std::size_t head = 1 + base.size() + kTemporaryMark.size();
  if (entry.size() != head + kSuffixDigits || entry[0] != '.') return false;
  if (entry.substr(1, base.size()) != base) return false;
  if (entry.substr(1 + base.size(), kTemporaryMark.size()) != kTemporaryMark) return false;
  for (const char c : entry.substr(head)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

namespace {

// Removes the temporaries of `base` in `dir` that a killed run left: regular
// files of this user that no running writer holds locked. Links and other
// users' files are never touched.
void RemoveStaleTemporariesIn(const std::string& dir, const std::string& base) {
  const std::unique_ptr<DIR, int (*)(DIR*)> handle(::opendir(dir.c_str()), &::closedir);
  if (!handle) return;
  const int dir_fd = ::dirfd(handle.get());
  while (const dirent* entry = ::readdir(handle.get())) {
    if (!IsTemporaryFor(entry->d_name, base)) continue;
    struct stat st {};
    if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid()) {
      continue;
    }
    // The entry may have been swapped since fstatat: O_NOFOLLOW refuses a link, and O_NONBLOCK
    // keeps the open from hanging on a FIFO.
    const int fd = ::openat(dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // A running writer has held this lock since Begin, so the attempt fails at once and its
    // temporary stays.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlinkat(dir_fd, entry->d_name, 0);
    ::close(fd);
  }
}

}  // namespace

void RemoveStaleTemporaries(const std::string& target) {
  RemoveStaleTemporariesIn(DirectoryOf(target), BaseOf(target));
}

std::optional<Replacement> Replacement::Begin(std::string_view name, Reach reach, Failure* why) {
  Destination destination;
  if (!FindDestination(name, reach, &destination, why)) return std::nullopt;
  struct stat old {};
  if (destination.exists) {
    if (::stat(destination.path.c_str(), &old) != 0) {
      Fail(why, Refusal::kSystem, errno);
      return std::nullopt;
    }
    if (!MayWrite(destination.path)) {
      Fail(why, Refusal::kNotWritable);
      return std::nullopt;
    }
  }
  RemoveStaleTemporaries(destination.path);

  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < kCreateAttempts && fd < 0; ++attempt) {
    temporary = TemporaryName(destination.path, RandomSuffix());
    fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                destination.exists || reach == Reach::kPrivate ? kPrivateMode : kNewFileMode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    Fail(why, Refusal::kSystem, errno);
    return std::nullopt;
  }
  // The lock tells a later run's clean-up that this temporary is in use; a
  // duplicate of the descriptor keeps it after the writer has closed its own.
  ::flock(fd, LOCK_EX | LOCK_NB);
  const int lock_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  Replacement replacement(destination.path, temporary, destination.exists, fd, lock_fd);
  if (reach == Reach::kPrivate) {
    // The program's own files stay the user's alone, whatever an older
    // version left.
    if (::fchmod(fd, kPrivateMode) != 0) {
      Fail(why, Refusal::kSystem, errno);
      return std::nullopt;
    }
  } else if (destination.exists) {
    // The group first: a change of group may clear the set-id bits.
    [[maybe_unused]] const int group = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    if (::fchmod(fd, old.st_mode & kPermissionBits) != 0) {
      Fail(why, Refusal::kSystem, errno);
      return std::nullopt;
    }
  }
  return replacement;
}

// Can be called again without effect, since the first call leaves both descriptors at -1 and done_
// true. The lock is closed last, so the temporary is still marked as in use until its name is
// gone.
void Replacement::Release() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!done_) ::unlink(temporary_.c_str());
  done_ = true;
  if (lock_fd_ >= 0) ::close(std::exchange(lock_fd_, -1));
}

bool Replacement::Commit(bool keep_existing, Failure* why) {
  // Reached after a successful Commit or on an object that was moved from; neither has a temporary
  // left to rename.
  if (done_) return Fail(why, Refusal::kSystem, EINVAL);
  if (!keep_existing) {
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
      return Fail(why, Refusal::kSystem, errno);
    }
    done_ = true;
    return true;
  }
  // A hard link takes the name only while it is free; where the file system
  // has no hard links, a rename after a last look does nearly the same.
  if (::link(temporary_.c_str(), target_.c_str()) == 0) {
    ::unlink(temporary_.c_str());
    done_ = true;
    return true;
  }
  if (errno == EEXIST) return Fail(why, Refusal::kSystem, EEXIST);
  struct stat st {};
  // lstat also finds a link that leads nowhere, which holds the name just as a file does.
  if (::lstat(target_.c_str(), &st) == 0) return Fail(why, Refusal::kSystem, EEXIST);
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    return Fail(why, Refusal::kSystem, errno);
  }
  done_ = true;
  return true;
}

bool WriteAllAndClose(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    // A write may take only part of the data: if 4 of 10 bytes went out, the next call starts at
    // offset 4 with 6 left.
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    ok = wrote > 0;
    if (ok) done += static_cast<std::size_t>(wrote);
  }
  ok = ok && ::fsync(fd) == 0;
  // Keeps the errno of a failed write or fsync across close. When close alone fails, its own errno
  // stands.
  const int saved = errno;
  const bool closed = ::close(fd) == 0;
  if (!ok) errno = saved;
  return ok && closed;
}

bool ReplaceWhole(std::string_view name, Reach reach, std::span<const std::uint8_t> bytes,
                  Failure* why) {
  std::optional<Replacement> replacement = Replacement::Begin(name, reach, why);
  if (!replacement) return false;
  // The content must be synced before Commit; otherwise a crash could leave the target's name on
  // data that never reached the disk.
  if (!WriteAllAndClose(replacement->TakeDescriptor(), bytes)) {
    return Fail(why, Refusal::kSystem, errno);
  }
  if (!replacement->Commit(false, why)) return false;
  const std::string dir = DirectoryOf(replacement->target());
  // The new content already has the name here, so a failure to open or sync the directory does not
  // turn the result into false.
  if (const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return true;
}

}  // namespace brixo::fileio
