/*
 * Reads the start and end of a file into memory, rewrites a file's start while keeping its tail,
 * and runs the entry line and message boxes around file names. ReadFileImage shows its own
 * failures unless told to be quiet; RewriteFileStart passes the reason back in a Failure, which
 * ShowRefusal can turn into a message. A rewrite must go in order: new bytes, old tail, sync,
 * close, commit.
 */
#include "files/file_io.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "files/file_names.h"
#include "screen/dialogs.h"
#include "screen/geometry.h"
#include "screen/panel.h"

namespace brixo {

void ShowFileFailure(Editor& ed, std::string_view what, std::string_view name) {
  MessageDialog(ed, FixedText(what, 12), FixedText(name, 12));
}

void ShowRefusal(Editor& ed, const fileio::Failure& why, std::string_view what,
                 std::string_view name) {
  // An oversized file shows kTooBig in place of the caller's `what`.
  if (why.refusal == fileio::Refusal::kTooLarge) {
    ShowFileFailure(ed, kTooBig, name);
    return;
  }
  if (why.refusal == fileio::Refusal::kLinkOutside) {
    MessageDialog(ed, kLinkOutside1, kLinkOutside2);
    return;
  }
  ShowFileFailure(ed, what, name);
}

namespace {

// Reads exactly bytes.size() bytes at offset; false on an error or a short read.
bool ReadExactly(platform::DosFile& file, std::int64_t offset, std::span<std::uint8_t> bytes) {
  // Lets an empty file give a valid image with an empty head.
  if (bytes.empty()) return true;
  return file.ReadAt(offset, bytes) == static_cast<long>(bytes.size());
}

}  // namespace

std::optional<FileImage> ReadFileImage(Editor& ed, std::string_view name, std::size_t head_limit,
                                       std::size_t tail_bytes, FailureReport report) {
  const bool show = report == FailureReport::kShow;
  fileio::Failure why;
  platform::DosFile file = ed.kit.dos().OpenForReading(name, &why);
  if (!file.is_open()) {
    if (show) ShowRefusal(ed, why, kCantOpen, name);
    return std::nullopt;
  }
  FileImage image;
  image.length = file.Length();
  bool ok = image.length >= 0;
  if (ok) {
    const auto length = static_cast<std::uint64_t>(image.length);
    // The minimum is taken in 64 bits before narrowing, so a huge length cannot wrap to a small
    // one where size_t has 32 bits.
    image.head.resize(static_cast<std::size_t>(std::min<std::uint64_t>(length, head_limit)));
    ok = ReadExactly(file, 0, image.head);
    // A file shorter than `tail_bytes` is no failure: the tail stays empty, and the caller can
    // tell by its size.
    if (ok && tail_bytes > 0 && length >= tail_bytes) {
      image.tail.resize(tail_bytes);
      // The head already holds the whole file, so no second read is needed: with 1000 bytes and a
      // tail of 768, head bytes 232 to 999 are copied.
      if (length <= image.head.size()) {
        std::copy(image.head.end() - static_cast<std::ptrdiff_t>(tail_bytes), image.head.end(),
                  image.tail.begin());
      } else {
        ok = ReadExactly(file, image.length - static_cast<std::int64_t>(tail_bytes), image.tail);
      }
    }
  }
  file.Close();  // the bytes are in memory; a failing close of a read loses nothing
  if (!ok) {
    if (show) ShowFileFailure(ed, kCantRead, name);
    return std::nullopt;
  }
  return image;
}

namespace {

// Copies what `from` holds after offset `start` to the same offsets of
// `to`: `to` takes the length of `from`, and only the parts that hold data
// are read and written, so the holes of a sparse file stay holes. More than
// `longest_tail` bytes of data are refused before anything is copied.
bool CopyTail(platform::DosFile& from, platform::DosFile& to, std::int64_t start,
              std::int64_t longest_tail, fileio::Failure* why) {
  const std::int64_t length = from.Length();
  if (length < 0) return false;
  // The new bytes cover the whole old file, so `to` keeps its own length.
  if (length <= start) return true;
  std::int64_t data = 0;
  for (std::int64_t at = from.DataFrom(start); at < length; at = from.DataFrom(at)) {
    // Moves at least one byte on, so the loop ends even if the hole is reported at `at` itself. A
    // hole at 8192 in a file of 5000 bytes, with data from 4096, counts 904 bytes.
    const std::int64_t hole = std::max(from.HoleFrom(at), at + 1);
    data += std::min(hole, length) - at;
    if (data > longest_tail) {
      *why = fileio::Failure{fileio::Refusal::kTooLarge};
      return false;
    }
    at = hole;
  }
  // Set before copying because a hole at the end is never written and would otherwise be lost from
  // the length.
  if (!to.SetLength(length)) return false;
  std::vector<std::uint8_t> chunk(64 * 1024);
  for (std::int64_t at = from.DataFrom(start); at < length; at = from.DataFrom(at)) {
    const std::int64_t end = std::min(std::max(from.HoleFrom(at), at + 1), length);
    while (at < end) {
      const auto wanted = static_cast<std::size_t>(
          std::min<std::int64_t>(end - at, static_cast<std::int64_t>(chunk.size())));
      const long got = from.ReadAt(at, std::span<std::uint8_t>(chunk).first(wanted));
      // A short read is fine, since `at` advances by what came; 0 bytes before `end` means the
      // file shrank, and is a failure.
      if (got <= 0) return false;
      const auto part = std::span<const std::uint8_t>(chunk).first(static_cast<std::size_t>(got));
      if (!to.WriteAt(at, part)) return false;
      at += got;
    }
  }
  return true;
}

}  // namespace

bool RewriteFileStart(const platform::Dos& dos, std::string_view name,
                      std::span<const std::uint8_t> bytes, std::int64_t longest_tail,
                      fileio::Failure* why) {
  platform::DosReplacement replacement = dos.BeginReplace(name, why);
  if (!replacement.is_open()) return false;
  platform::DosFile old;
  if (replacement.replace->existed()) {
    old = dos.OpenForReading(name, why);
    // A file that has gone since the check leaves no tail to keep.
    if (!old.is_open() && dos.FileExists(name)) return false;
  }
  platform::DosFile& file = replacement.file;
  *why = fileio::Failure{fileio::Refusal::kSystem, 0};
  bool ok = file.WriteAt(0, bytes);
  if (ok && old.is_open()) {
    ok = CopyTail(old, file, static_cast<std::int64_t>(bytes.size()), longest_tail, why);
  }
  // Closed before Commit, as an open handle can keep Windows from replacing the file.
  old.Close();
  if (!ok) {
    // A kTooLarge set by CopyTail must stand; it has no system error to add.
    if (why->refusal == fileio::Refusal::kSystem) why->error = errno;
    return false;
  }
  ok = file.Sync();
  // Close comes first in the expression so that it runs even after a failed Sync.
  ok = file.Close() && ok;
  if (!ok) *why = fileio::Failure{fileio::Refusal::kSystem, errno};
  return ok && dos.Commit(replacement, why);
}

namespace {
constexpr int kNameLength = 8;
}  // namespace

void DrawEntryLine(Editor& ed, std::string_view text) {
  const Rect& r = ButtonRect(ed, PanelButton::EntryLine);
  DrawPanelText(ed, text, r.x1, r.y1);
}

Entry EnterFileName(Editor& ed, std::string_view extension) {
  const Rect& r = ButtonRect(ed, PanelButton::EntryLine);
  constexpr std::string_view kStart = "Filename";
  // The field starts where the line's text does, and "Filename" has exactly kNameLength
  // characters, so the extension follows right after the field.
  const EntryField field{r.x1, r.y1, kNameLength, kPanelCyan, 0};
  ed.kit.FillBox(platform::kSet, kPanelGrey, r.x1, r.y1, r.x2, r.y2);
  DrawEntryLine(ed, std::string(kStart) + std::string(extension) + "     ");
  Entry entry = EnterText(ed, field, kStart);
  // Blanked after a cancelled entry too, which leaves the line free for the caller's own text.
  ed.kit.FillBox(platform::kSet, kPanelGrey, r.x1, r.y1, r.x2, r.y2);
  return entry;
}

bool AcceptPlainName(Editor& ed, std::string_view name) {
  if (IsPlainFileName(name)) return true;
  MessageDialog(ed, kNotPlain1, kNotPlain2);
  return false;
}

}  // namespace brixo
