#include "files/fme_file.h"

#include <algorithm>
#include <string>

#include "edit/grid.h"
#include "files/file_io.h"
#include "files/file_names.h"
#include "files/pac_file.h"
#include "files/run_length.h"
#include "screen/dialogs.h"
#include "screen/panel.h"
#include "store/frame_store.h"
#include "transform/transforms.h"

namespace brixo {

namespace {

// The coded form is centred in the frame, which needs a margin: at most 98.
constexpr int kCodedLimit = 98;
// Raw data is placed from the top left corner and may fill the whole frame.
constexpr int kRawLimit = 99;

std::string FmeFileName(const Editor& ed) { return ed.files.FmeName + ".FME"; }

// Two transforms in a row without waiting for the button's release.
void TurnFrame(Editor& ed, Transform first, Transform second) {
  ed.store.SkipReleaseWait = 1;
  ApplyTransform(ed, first);
  ApplyTransform(ed, second);
  ed.store.SkipReleaseWait = 0;
}

// Raw data: W columns of H bytes, each from its bottom pixel up, placed from
// the frame's top left corner. Columns are cut by the file's own H (up to
// 99), so a frame that filled the whole height comes back unchanged. false
// when the file holds fewer bytes than W x H.
bool DrawRawData(Editor& ed, std::span<const std::uint8_t> data, int w, int h) {
  const Point o = ed.layout.PreviewOrigin;
  const std::size_t wanted = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  const std::size_t count = std::min(wanted, data.size());
  for (std::size_t d = 0; d < count; ++d) {
    const auto k = static_cast<int>(d / static_cast<std::size_t>(h));
    const int j = static_cast<int>(d) - k * h;
    ed.kit.DrawPoint(platform::kSet, data[d], o.x + k, o.y + h - 1 - j);
  }
  return count == wanted;
}

// The accepted name of a file command's entry, or nothing: a cancelled entry
// shows "Request Cancelled", a name that is no plain file name is refused.
bool EnterFmeName(Editor& ed) {
  const bool accepted = EnterFileName(ed, ".FME");
  ed.files.FmeName = ed.dialog.EntryText;
  if (!accepted) {
    DrawEntryLine(ed, "Request Cancelled");
    return false;
  }
  DrawEntryLine(ed, FmeFileName(ed) + "     ");
  return AcceptPlainName(ed, ed.files.FmeName);
}

}  // namespace

void WriteFmeFile(Editor& ed) {
  if (ed.store.FrameInfo[static_cast<std::size_t>(ed.store.CurrentFrame)].InUse != 1) return;
  DrawSlotReadout(ed);
  TurnFrame(ed, Transform::LSM, Transform::RLM);  // a quarter turn clockwise
  ShowFrameImage(ed);
  LoadGridColours(ed);
  MeasureFrameExtent(ed);

  const FrameRecord& info = ed.store.FrameInfo[static_cast<std::size_t>(ed.store.CurrentFrame)];
  const std::int32_t n = std::clamp(info.BlockLastWord, 2, kLargestBlockLastWord);
  std::vector<std::uint8_t>& block = ed.files.FileBlock;
  block.assign(2 * static_cast<std::size_t>(n) + 2, 0);
  const Point o = ed.layout.PreviewOrigin;
  ed.kit.BlockGet(o.x + info.ExtentLeft, o.y + info.ExtentTop, o.x + info.ExtentRight,
                  o.y + info.ExtentBottom, block);
  // The turned block's rows are the columns of the frame, bottom first.
  const std::int32_t columns = GetInt16(block, 2) + 1;
  const std::int32_t column_height = GetInt16(block, 0) + 1;

  const std::string name = FmeFileName(ed);
  // An existing file is written over from its start, not shortened: its tail
  // lies beyond what the reader reads. The old file stays whole until the new
  // content is complete, so a full disk cannot leave it half overwritten.
  std::vector<std::uint8_t> content(kFmeHeaderBytes);
  const auto header = EncodeFmeHeader(columns, column_height);
  std::copy(header.begin(), header.end(), content.begin());
  content.insert(content.end(), block.begin() + 4, block.end());
  fileio::Failure why;
  const bool ok = RewriteFileStart(ed.kit.dos(), name, content, &why);

  TurnFrame(ed, Transform::RLM, Transform::LSM);  // and back
  if (!ok) ShowRefusal(ed, why, kCantWrite, name);
}

void ReadFmeFile(Editor& ed) {
  const std::string name = FmeFileName(ed);
  const std::optional<FileImage> image = ReadFileImage(ed, name, kLargestFmeBytes);
  if (!image) return;
  const std::span<const std::uint8_t> file = image->head;
  if (file.size() < kFmeHeaderBytes) {
    ShowFileFailure(ed, kShortFile, name);
    return;
  }
  const FmeHeader header = DecodeFmeHeader(file.first<kFmeHeaderBytes>());

  // Cells that the picture turns to 0 must go blank on the grid; the used
  // cells are painted again from the new WorkGrid below.
  BlankUsedCells(ed);
  bool complete = true;
  if (header.compression == 0) {
    const int w = std::clamp<int>(header.columns, 0, kRawLimit);
    const int h = std::clamp<int>(header.column_height, 0, kRawLimit);
    complete = DrawRawData(ed, file.subspan(kFmeHeaderBytes), w, h);
  } else {
    const int w = std::clamp<int>(header.columns, 0, kCodedLimit);
    const int h = std::clamp<int>(header.column_height, 0, kCodedLimit);
    DecodeFmeColumns(ed, file, w, h, header.coded_size);
    complete = header.coded_size <= 0 ||
               file.size() >= kFmeHeaderBytes + static_cast<std::size_t>(header.coded_size);
  }

  const Point o = ed.layout.PreviewOrigin;
  for (int x = 0; x <= 98; ++x) {
    for (int y = 0; y <= 98; ++y) {
      ed.grid.WorkGrid[static_cast<std::size_t>(99 * y + x)] =
          static_cast<std::int16_t>(ed.kit.GetPoint(o.x + x, o.y + y));
    }
  }
  ed.store.KeepGridAfterSave = 1;
  SaveFrame(ed);
  LoadGridColours(ed);
  if (!complete) ShowFileFailure(ed, kShortFile, name);
}

void ExtractFmeCommand(Editor& ed) {
  ed.store.KeepGridAfterSave = 1;
  SaveFrame(ed);
  ShowFrameImage(ed);
  LoadGridColours(ed);
  if (!EnterFmeName(ed)) return;
  ed.dialog.ConfirmQuestion = FileExists(ed, FmeFileName(ed)) == -1 ? "OvrWrite" : "Save FME";
  ConfirmDialog(ed);
  if (ed.dialog.ConfirmAnswer == 1) WriteFmeFile(ed);
}

void LoadFmeCommand(Editor& ed) {
  if (!EnterFmeName(ed)) return;
  if (FileExists(ed, FmeFileName(ed)) == -1) {
    ed.dialog.ConfirmQuestion = "Load FME";
    ConfirmDialog(ed);
    if (ed.dialog.ConfirmAnswer == 1) ReadFmeFile(ed);
  } else {
    ed.dialog.MessageLine1 = "File is not ";
    ed.dialog.MessageLine2 = "in directory";
    MessageDialog(ed);
  }
}

}  // namespace brixo
