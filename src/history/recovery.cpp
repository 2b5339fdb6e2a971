#include "history/recovery.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "fileio/places.h"
#include "fileio/replacement.h"
#include "history/packed_work.h"
#include "history/recovery_file.h"
#include "history/work_image.h"
#include "screen/dialogs.h"
#include "screen/panel.h"

namespace brixo {

namespace {

// Replaces the recovery file with `file`; an image that could not be packed
// leaves the file as it was.
void Write(const std::string& path, const std::vector<std::uint8_t>& file) {
  if (!file.empty()) ReplaceFileSafely(path, file);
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
  explicit RecoveryWriter(std::string path_, std::string folder_)
      : path(std::move(path_)), folder(std::move(folder_)), thread([this] { Run(); }) {}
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
      Write(path, EncodePackedWork(folder, image));
      lock.lock();
      busy = false;
      idle.notify_all();
    }
  }

  const std::string path;
  const std::string folder;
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

// The recovery file's name for a working folder: a 64-bit FNV-1a hash of its
// absolute path in hexadecimal (the path itself is inside the file).
std::string FileNameFor(const std::string& folder) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : folder) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.rec", static_cast<unsigned long long>(hash));
  return name;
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

void EnableRecovery(Editor& ed, const std::string& folder, bool ask, bool background) {
  RecoveryState& r = ed.recovery;
  r.enabled = !folder.empty();
  r.ask = ask;
  r.background = background;
  r.path = folder;  // the folder until start-up names the file in it
}

void OfferRecovery(Editor& ed) {
  RecoveryState& r = ed.recovery;
  if (!r.enabled) return;
  const std::string dir = r.path;
  r.folder = fileio::WorkingFolder();
  if (r.folder.empty() || !fileio::MakeFolder(dir)) {
    r.enabled = false;  // nowhere to keep it: the editor runs without
    return;
  }
  r.path = dir + "/" + FileNameFor(r.folder);
  r.saves_seen = ed.files.PacWrites;
  if (r.background) r.writer = std::make_shared<RecoveryWriter>(r.path, r.folder);

  const auto file = ReadWholeFile(r.path);
  if (!file) return;
  const auto image = DecodeRecovery(*file, r.folder, work_image::kBytes);
  if (!image) return;  // torn or foreign: never offered, replaced by the next change
  if (r.ask) {
    ed.dialog.ConfirmQuestion = "Restore?";
    ConfirmDialogWithHeading(ed, "UNSAVED WORK");
    if (ed.dialog.ConfirmAnswer != 1) {
      r.declined = true;
      return;
    }
  }
  const WorkParts all = AllWorkParts();
  RestoreWork(ed, *image, all);
  ShowWork(ed, all);
  DrawTitleField(ed, ed.files.PacTitle);
  ShowRestoredColour(ed);
  r.unsaved = true;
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
    Write(r.path, EncodePackedWork(r.folder, packed));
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
