#include "history/recovery.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "fileio/places.h"
#include "fileio/replacement.h"
#include "history/packed_work.h"
#include "history/recovery_file.h"
#include "history/recovery_lock.h"
#include "history/work_image.h"
#include "screen/dialogs.h"
#include "screen/panel.h"

namespace brixo {

namespace {

// One line on stderr about the recovery layer.
void Note(const std::string& text) { std::fprintf(stderr, "brixo: %s\n", text.c_str()); }

// Replaces the recovery file with `file`; an image that could not be packed
// leaves the file as it was. The first failure of the run is reported.
void Write(const std::string& path, const std::vector<std::uint8_t>& file, RecoveryLock* lock) {
  if (file.empty()) return;
  fileio::Failure why;
  if (ReplaceFileSafely(path, file, &why)) return;
  if (lock != nullptr && lock->write_failure_told.exchange(true)) return;
  Note("the recovery file " + path + " cannot be written (" + why.Describe() +
       "); unsaved work is not kept until it can be");
}

}  // namespace

std::vector<std::uint8_t> EncodePackedWork(const std::string& folder,
                                           std::span<const std::uint8_t> packed) {
  PackedReader reader(packed);
  std::array<std::uint8_t, kPackBlockBytes> fill;
  std::size_t c = 0, at = 0;
  return EncodeRecoveryPieces(folder, work_image::kBytes, [&]() -> std::span<const std::uint8_t> {
    if (c < work_image::kChunks && at == work_image::Chunk(c).size) {
      ++c;
      at = 0;
    }
    if (c == work_image::kChunks) return {};
    const std::size_t n = std::min(kPackBlockBytes, work_image::Chunk(c).size - at);
    at += n;
    return reader.NextBlock(n, fill);
  });
}

// Writes the latest packed work image handed to it, on a thread of its own: a
// newer image replaces one not yet written, so writes never queue up.
struct RecoveryWriter {
  RecoveryWriter(std::string path_, std::string folder_, std::shared_ptr<RecoveryLock> lock_)
      : path(std::move(path_)),
        folder(std::move(folder_)),
        file_lock(std::move(lock_)),
        thread([this] { Run(); }) {}
  ~RecoveryWriter() {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    wake.notify_all();
    thread.join();
  }
  RecoveryWriter(const RecoveryWriter&) = delete;
  RecoveryWriter& operator=(const RecoveryWriter&) = delete;

  void Hand(std::vector<std::uint8_t>& image) {
    {
      std::lock_guard lock(mutex);
      pending.swap(image);
      has_pending = true;
    }
    wake.notify_all();
  }

  // Waits until nothing handed over is left unwritten.
  void Finish() {
    std::unique_lock lock(mutex);
    idle.wait(lock, [this] { return !has_pending && !busy; });
  }

  // Drops what is not written yet and waits for a write under way.
  void Cancel() {
    std::unique_lock lock(mutex);
    has_pending = false;
    idle.wait(lock, [this] { return !busy; });
  }

  void Run() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return stop || has_pending; });
      if (!has_pending) return;  // stopping with nothing left to write
      std::vector<std::uint8_t> image;
      image.swap(pending);
      has_pending = false;
      busy = true;
      lock.unlock();
      Write(path, EncodePackedWork(folder, image), file_lock.get());
      lock.lock();
      busy = false;
      idle.notify_all();
    }
  }

  const std::string path;
  const std::string folder;
  const std::shared_ptr<RecoveryLock> file_lock;
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle;
  std::vector<std::uint8_t> pending;
  bool has_pending = false;
  bool busy = false;
  bool stop = false;
  std::thread thread;  // last: it starts once everything above is made
};

namespace {

// Recovery files one working folder may have at once: one per editor
// running on it.
constexpr int kFilesPerFolder = 8;
// Times a lock is taken again when its file was removed under it.
constexpr int kLockRetries = 16;

// The recovery file's name for a working folder, less its extension: a
// 64-bit FNV-1a hash of its absolute path in hexadecimal (the path itself is
// inside the file), and for the second and later editors on the same folder
// "-2" and up.
std::string FileStemFor(const std::string& folder, int editor) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : folder) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  char name[40];
  if (editor == 0) {
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
  } else {
    std::snprintf(name, sizeof name, "%016llx-%d", static_cast<unsigned long long>(hash),
                  editor + 1);
  }
  return name;
}

// Why the folder cannot hold recovery files, or "" when it can: it is made
// when missing, and must then be the user's alone.
std::string FolderFault(const std::string& dir) {
  if (!fileio::MakeFolder(dir)) {
    const int error = errno;
    const fileio::EntryKind kind = fileio::KindAt(dir, true);
    // kUnknown: the name cannot even be looked at (a folder above is closed).
    if (kind != fileio::EntryKind::kMissing && kind != fileio::EntryKind::kDirectory &&
        kind != fileio::EntryKind::kUnknown) {
      return "it is " + fileio::DescribeKind(kind) + ", not a folder";
    }
    return std::string("it cannot be made: ") + std::strerror(error);
  }
  return fileio::PrivateFolderFault(dir);
}

// The outcome of taking a lock.
struct Taken {
  std::shared_ptr<RecoveryLock> lock;  // null when none was taken
  std::string fault;                   // why, when the folder refused it
};

// Takes the lock of the first of the folder's recovery files whose editor is
// gone; `stem` becomes that file's name less its extension.
Taken TakeLock(const std::string& dir, const std::string& folder, std::string* stem) {
  int retries = 0;
  for (int editor = 0; editor < kFilesPerFolder; ++editor) {
    const std::string name = FileStemFor(folder, editor);
    const std::string path = dir + "/" + name + ".lock";
    LockAttempt attempt = TryRecoveryLock(path);
    if (attempt.outcome == LockOutcome::kRefused) return {nullptr, attempt.fault};
    if (attempt.outcome == LockOutcome::kHeld) continue;  // its editor is running
    if (attempt.outcome == LockOutcome::kMoved) {
      if (++retries < kLockRetries) --editor;
      continue;
    }
    auto lock = std::move(attempt.lock);
    *stem = name;
    return {std::move(lock), {}};
  }
  return {nullptr, std::to_string(kFilesPerFolder) + " other editors keep recovery files for " +
                       folder + " in it"};
}

void Remove(Editor& ed) {
  RecoveryState& r = ed.recovery;
  if (r.writer) r.writer->Cancel();
  fileio::RemoveFile(r.path);
  fileio::RemoveStaleTemporaries(r.path);
  r.unsaved = false;
  r.declined = false;
}

// The level readouts from the palette entry of CurrentColour, as a pack read leaves them.
void ShowRestoredColour(Editor& ed) {
  ColourState& c = ed.colour;
  const auto at = static_cast<std::size_t>(c.CurrentColour) * 3;
  c.CurrentRed = c.PaletteBytes[at];
  c.CurrentGreen = c.PaletteBytes[at + 1];
  c.CurrentBlue = c.PaletteBytes[at + 2];
  const std::int16_t levels[3] = {c.CurrentRed, c.CurrentGreen, c.CurrentBlue};
  for (std::size_t i = 0; i < 3; ++i) {
    const ColumnRect& row = ed.layout.ColourColumnRects[2 + 2 * i];
    DrawPanelText(ed, DigitsBlank(levels[i]), row.x1, row.y1 - 1);
  }
}

}  // namespace

std::string DefaultRecoveryFolder() { return fileio::ProgramStateFolder(); }

void EnableRecovery(Editor& ed, const std::string& folder, RecoveryFor run) {
  RecoveryState& r = ed.recovery;
  r.enabled = true;
  r.ask = run != RecoveryFor::kScript;
  r.background = run == RecoveryFor::kWindow;
  r.path = folder;  // the folder until start-up names the file in it
}

std::optional<std::vector<std::uint8_t>> ReadRecoveryImage(std::span<const std::uint8_t> file,
                                                           const std::string& folder) {
  auto image = DecodeRecovery(file, folder, work_image::kBytes);
  if (!image || !IsSoundWorkImage(*image)) return std::nullopt;
  return image;
}

void RestoreRecoveredWork(Editor& ed, std::span<const std::uint8_t> image) {
  const WorkParts all = AllWorkParts();
  RestoreWork(ed, image, all);
  ShowWork(ed, all);
  DrawTitleField(ed, ed.files.PacTitle);
  ShowRestoredColour(ed);
  ed.recovery.unsaved = true;
}

void OfferRecovery(Editor& ed) {
  RecoveryState& r = ed.recovery;
  if (!r.enabled) return;
  std::string dir = r.path;
  r.folder = fileio::WorkingFolder();
  // Nowhere to keep it: the editor runs without, and says so once.
  auto off = [&](const std::string& why) {
    Note("recovery of unsaved work is off: " + why);
    r.enabled = false;
    r.folder.clear();
    r.writer.reset();
    r.lock.reset();
  };
  if (dir.empty()) return off("neither XDG_STATE_HOME nor HOME names a folder to keep it in");
  if (r.folder.empty()) return off("the working folder cannot be named");
  if (const std::string fault = FolderFault(dir); !fault.empty()) {
    return off("the state folder " + dir + " is refused: " + fault);
  }
  // The folder the check found, at the end of its links, for the whole run:
  // a link on the way that is changed later does not move the files.
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::canonical(fileio::PathOf(dir), ec);
  if (!ec) dir = fileio::TextOf(real);
  std::string stem;
  Taken taken = TakeLock(dir, r.folder, &stem);
  if (!taken.lock) return off("the state folder " + dir + " is refused: " + taken.fault);
  r.lock = std::move(taken.lock);
  r.path = dir + "/" + stem + ".rec";
  r.lock->file = r.path;
  r.saves_seen = ed.files.PacWrites;

  fileio::Failure why;
  const auto file = ReadPrivateFile(r.path, LargestRecoveryFile(work_image::kBytes), &why);
  if (!file && why.refusal != fileio::Refusal::kSystem &&
      why.refusal != fileio::Refusal::kTooLarge) {
    // A link, a FIFO, a device, a folder or another user's file where the
    // recovery file belongs: left alone, and nothing is written in its place.
    return off("the recovery file " + r.path + " is left alone: " + why.Describe());
  }
  if (r.background) r.writer = std::make_shared<RecoveryWriter>(r.path, r.folder, r.lock);
  if (!file) return;
  const auto image = ReadRecoveryImage(*file, r.folder);
  if (!image) return;  // torn, foreign or unsound: never offered, replaced by the next change
  if (r.ask) {
    if (ConfirmDialog(ed, "Restore?", "UNSAVED WORK") != Answer::kYes) {
      r.declined = true;
      return;
    }
  }
  RestoreRecoveredWork(ed, *image);
}

void WorkChanged(Editor& ed) {
  RecoveryState& r = ed.recovery;
  if (!r.enabled || r.folder.empty()) return;
  if (ed.files.PacWrites != r.saves_seen) {
    r.saves_seen = ed.files.PacWrites;
    Remove(ed);
    return;
  }
  r.unsaved = true;
  r.declined = false;
  std::vector<std::uint8_t> packed;
  PackWork(ed, packed);
  if (r.writer) {
    r.writer->Hand(packed);
  } else {
    Write(r.path, EncodePackedWork(r.folder, packed), r.lock.get());
  }
}

void NoticeSaves(Editor& ed) {
  RecoveryState& r = ed.recovery;
  if (!r.enabled || r.folder.empty() || ed.files.PacWrites == r.saves_seen) return;
  r.saves_seen = ed.files.PacWrites;
  Remove(ed);
}

void FlushRecovery(Editor& ed) {
  if (ed.recovery.writer) ed.recovery.writer->Finish();
}

void DiscardRecovery(Editor& ed) {
  RecoveryState& r = ed.recovery;
  if (!r.enabled || r.folder.empty()) return;
  // Work declined at start-up and not replaced since stays for the next start.
  if (!r.declined) Remove(ed);
}

}  // namespace brixo
