#include "files/pack_commands.h"

#include <string>

#include "edit/grid.h"
#include "files/file_io.h"
#include "files/file_names.h"
#include "files/pac_file.h"
#include "format/pac.h"
#include "screen/dialogs.h"
#include "screen/geometry.h"
#include "screen/panel.h"
#include "store/frame_store.h"

namespace brixo {

namespace {

constexpr int kLastPacNumber = 200;

bool Confirm(Editor& ed, std::string_view question) {
  return ConfirmDialog(ed, question) == Answer::kYes;
}

void Message(Editor& ed, std::string_view line1, std::string_view line2) {
  MessageDialog(ed, line1, line2);
}

bool PackExists(Editor& ed) { return FileExists(ed, PacFileName(ed.files.FileNumber)); }

// Whether emptying the slots counts them in the slot readout (New) or not
// (Load, whose reading counts them next).
enum class Readout { kShown, kHidden };

// Every slot emptied, from 1 to 32, each through the grid and the store.
void EmptyAllSlots(Editor& ed, Readout readout) {
  for (int slot = 1; slot <= kSlots; ++slot) {
    ed.store.CurrentFrame = static_cast<std::int16_t>(slot);
    ClearFrame(ed);
    SaveFrame(ed);
    if (readout == Readout::kShown) DrawSlotReadout(ed);
  }
}

}  // namespace

void StepPacNumber(Editor& ed, Step step, FailureReport report) {
  FileState& f = ed.files;
  bool found = false;
  for (int tries = 0; tries < kLastPacNumber && !found; ++tries) {
    if (step == Step::kUp) {
      f.FileNumber = static_cast<std::int16_t>(f.FileNumber + 1);
      if (f.FileNumber > kLastPacNumber) f.FileNumber = 1;
    } else {
      f.FileNumber = static_cast<std::int16_t>(f.FileNumber - 1);
      if (f.FileNumber < 1) f.FileNumber = kLastPacNumber;
    }
    found = PackExists(ed);
  }
  if (!found) return;
  f.FoundPacNumber = f.FileNumber;
  const std::optional<FileImage> image =
      ReadFileImage(ed, PacFileName(f.FileNumber), format::kTitleBytes, 0, report);
  if (image) {
    f.FileTitle =
        FixedText(std::string(image->head.begin(), image->head.end()), format::kTitleBytes);
  }
}

bool NextFreePacNumber(Editor& ed) {
  FileState& f = ed.files;
  // Kept so that a full round without a free number can put FileNumber back.
  const std::int16_t start = f.FileNumber;
  bool found = false;
  for (int tries = 0; tries < kLastPacNumber && !found; ++tries) {
    f.FileNumber = static_cast<std::int16_t>(f.FileNumber + 1);
    if (f.FileNumber > kLastPacNumber) f.FileNumber = 1;
    found = !PackExists(ed);
  }
  if (!found) {
    f.FileNumber = start;
    return false;
  }
  f.FoundPacNumber = f.FileNumber;
  f.FileTitle = std::string(format::kTitleBytes, ' ');
  DrawTitleField(ed, f.FileTitle);
  DrawFileNumberReadout(ed);
  return true;
}

void EditPacTitle(Editor& ed) {
  const Rect& r = ButtonRect(ed, PanelButton::Title);
  const EntryField field{r.x1, r.y1, static_cast<int>(format::kTitleBytes), kPanelCyan, 0};
  const Entry entry = EnterText(ed, field, ed.files.FileTitle);
  if (entry.accepted) {
    ed.files.FileTitle = FixedText(entry.text, format::kTitleBytes);
    ed.files.PacTitle = ed.files.FileTitle;
  }
  ed.kit.FillBox(platform::kSet, kPanelGrey, r.x1, r.y1, r.x2, r.y2);
  DrawTitleField(ed, entry.text);
}

void LoadCommand(Editor& ed) {
  const std::string name = PacFileName(ed.files.FileNumber);
  if (!PackExists(ed)) {
    Message(ed, "  " + name + "   ", "Doesnt Exist");
    return;
  }
  if (!Confirm(ed, "  Load  ")) return;
  // Read before the slots are emptied, so a file that cannot be read loses nothing.
  const std::optional<FileImage> image = ReadPacImage(ed);
  if (!image) return;
  EmptyAllSlots(ed, Readout::kHidden);
  if (ed.files.FoundPacNumber == 0) ed.files.FoundPacNumber = ed.files.FileNumber;
  LoadPacImage(ed, *image);
}

void SaveCommand(Editor& ed) {
  // No here moves to a free number; a close of the window instead leaves
  // the number, the titles and every file as they were.
  const Answer same_number = ConfirmDialog(ed, "SameNum?");
  if (same_number == Answer::kClosed) return;
  if (same_number == Answer::kNo && !NextFreePacNumber(ed)) {
    Message(ed, "All 200 PAC ", "numbers used");
    return;
  }
  EditPacTitle(ed);
  SaveFrame(ed, AfterSave::kKeepGrid);
  ShowFrameImage(ed);
  LoadGridColours(ed);
  // The writer replaces an older file in one step once the new one is complete.
  if (Confirm(ed, PackExists(ed) ? "OvrWrite" : "  Save  ")) WritePacFile(ed);
}

void NewCommand(Editor& ed) {
  Message(ed, "Erasing  PAC", "From  Memory");
  WaitButtonRelease(ed);
  if (!Confirm(ed, "New  PAC")) return;
  ed.kit.MouseHide();
  EmptyAllSlots(ed, Readout::kShown);
  ed.store.CurrentFrame = 1;
  DrawSlotReadout(ed);
}

void FileNumCommand(Editor& ed, Step step) {
  StepPacNumber(ed, step);
  DrawTitleField(ed, ed.files.FileTitle);
  DrawFileNumberReadout(ed);
  if (step == Step::kUp) ed.kit.WaitRetrace(15);
  WaitButtonRelease(ed);
}

}  // namespace brixo
