#include "files/fme_file.h"

#include <algorithm>
#include <string>

#include "edit/grid.h"
#include "files/file_io.h"
#include "files/file_names.h"
#include "files/pac_file.h"
#include "screen/dialogs.h"
#include "screen/panel.h"
#include "store/frame_store.h"
#include "transform/transforms.h"

namespace brixo {

namespace {

std::string FmeFileName(const Editor& ed) { return ed.files.FmeName + ".FME"; }

// The most data an old file's tail may hold for Extract to keep it: a
// hundred times the largest frame file. A longer file is no frame file of
// this editor's, and copying it would hold the editor up.
constexpr std::int64_t kLongestKeptTail = 100 * static_cast<std::int64_t>(format::kLargestFmeBytes);

// Two transforms in a row without waiting for the button's release.
void TurnFrame(Editor& ed, Transform first, Transform second) {
  ApplyTransform(ed, first, ReleaseWait::kSkip);
  ApplyTransform(ed, second, ReleaseWait::kSkip);
}

// The accepted name of a file command's entry, or nothing: a cancelled entry
// shows "Request Cancelled", a name that is no plain file name is refused.
bool EnterFmeName(Editor& ed) {
  const Entry entry = EnterFileName(ed, ".FME");
  ed.files.FmeName = entry.text;
  if (!entry.accepted) {
    DrawEntryLine(ed, "Request Cancelled");
    return false;
  }
  DrawEntryLine(ed, FmeFileName(ed) + "     ");
  return AcceptPlainName(ed, ed.files.FmeName);
}

}  // namespace

void DrawFrameLayer(Editor& ed, const format::FrameLayer& layer) {
  const Point o = ed.layout.PreviewOrigin;
  for (const format::FrameLayer::Pixel& p : layer.pixels) {
    ed.kit.DrawPoint(platform::kSet, p.index, o.x + p.x, o.y + p.y);
  }
}

void WriteFmeFile(Editor& ed) {
  if (ed.store.FrameInfo[static_cast<std::size_t>(ed.store.CurrentFrame)].InUse != 1) return;
  DrawSlotReadout(ed);
  TurnFrame(ed, Transform::LSM, Transform::RLM);  // a quarter turn clockwise
  ShowFrameImage(ed);
  LoadGridColours(ed);
  MeasureFrameExtent(ed);

  const SlotRecord& info = ed.store.FrameInfo[static_cast<std::size_t>(ed.store.CurrentFrame)];
  const std::int32_t n = std::clamp(info.frame.block_last_word, 2, format::kLargestBlockLastWord);
  std::vector<std::uint8_t> block(2 * static_cast<std::size_t>(n) + 2, 0);
  const Point o = ed.layout.PreviewOrigin;
  ed.kit.BlockGet(o.x + info.frame.left, o.y + info.frame.top, o.x + info.frame.right,
                  o.y + info.frame.bottom, block);

  const std::string name = FmeFileName(ed);
  // An existing file is written over from its start, not shortened: its tail
  // lies beyond what the reader reads. The old file stays whole until the new
  // content is complete, so a full disk cannot leave it half overwritten.
  // The turned block's rows are the columns of the frame, bottom first.
  fileio::Failure why;
  const bool ok = RewriteFileStart(ed.kit.dos(), name, format::EncodeFmeFromBlock(block),
                                   kLongestKeptTail, &why);

  TurnFrame(ed, Transform::RLM, Transform::LSM);  // and back
  if (!ok) ShowRefusal(ed, why, kCantWrite, name);
}

void ReadFmeFile(Editor& ed) {
  const std::string name = FmeFileName(ed);
  const std::optional<FileImage> image = ReadFileImage(ed, name, format::kLargestFmeBytes);
  if (!image) return;
  const std::optional<format::FmeDecoding> decoding = format::DecodeFme(image->head);
  if (!decoding) {
    ShowFileFailure(ed, kShortFile, name);
    return;
  }

  // Cells that the picture turns to 0 must go blank on the grid; the used
  // cells are painted again from the new WorkGrid below.
  BlankUsedCells(ed);
  DrawFrameLayer(ed, decoding->layer);

  const Point o = ed.layout.PreviewOrigin;
  for (int x = 0; x < format::kFrameSide; ++x) {
    for (int y = 0; y < format::kFrameSide; ++y) {
      ed.grid.WorkGrid[static_cast<std::size_t>(format::kFrameSide * y + x)] =
          static_cast<std::int16_t>(ed.kit.GetPoint(o.x + x, o.y + y));
    }
  }
  SaveFrame(ed, AfterSave::kKeepGrid);
  LoadGridColours(ed);
  if (!decoding->complete) ShowFileFailure(ed, kShortFile, name);
}

void ExtractFmeCommand(Editor& ed) {
  SaveFrame(ed, AfterSave::kKeepGrid);
  ShowFrameImage(ed);
  LoadGridColours(ed);
  if (!EnterFmeName(ed)) return;
  const bool exists = FileExists(ed, FmeFileName(ed));
  if (ConfirmDialog(ed, exists ? "OvrWrite" : "Save FME") == Answer::kYes) WriteFmeFile(ed);
}

void LoadFmeCommand(Editor& ed) {
  if (!EnterFmeName(ed)) return;
  if (FileExists(ed, FmeFileName(ed))) {
    if (ConfirmDialog(ed, "Load FME") == Answer::kYes) ReadFmeFile(ed);
  } else {
    MessageDialog(ed, "File is not ", "in directory");
  }
}

}  // namespace brixo
