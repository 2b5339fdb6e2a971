#include "files/pal_file.h"

#include <string>

#include "files/file_io.h"
#include "files/file_names.h"
#include "files/pac_file.h"
#include "format/palette.h"
#include "screen/dialogs.h"

namespace brixo {

namespace {

// The first 768 bytes of the file applied as the palette; false (after the
// message box) when the file cannot be read or holds less than a palette.
bool ApplyPaletteFile(Editor& ed, std::string_view name) {
  const std::optional<FileImage> image = ReadFileImage(ed, name, format::kPaletteBytes);
  if (!image) return false;
  const std::optional<format::Palette> palette = format::DecodePalFile(image->head);
  if (!palette) {
    ShowFileFailure(ed, kShortFile, name);
    return false;
  }
  ApplyFilePalette(ed, *palette);
  return true;
}

}  // namespace

void ReadPalFile(Editor& ed) { ApplyPaletteFile(ed, ed.files.PalName + ".PAL"); }

void LoadStartupPalette(Editor& ed) {
  if (FileExists(ed, kStartupPaletteName) && ApplyPaletteFile(ed, kStartupPaletteName)) {
    return;
  }
  const platform::PaletteArray current = ed.colour.PaletteBytes;
  ApplyFilePalette(ed, current);
}

void PalCommand(Editor& ed) {
  const Entry entry = EnterFileName(ed, ".PAL");
  ed.files.PalName = entry.text;
  if (!entry.accepted) {
    DrawEntryLine(ed, "Request Cancelled");
    return;
  }
  const std::string name = ed.files.PalName + ".PAL";
  DrawEntryLine(ed, name + "     ");
  if (!AcceptPlainName(ed, ed.files.PalName)) return;
  if (FileExists(ed, name)) {
    if (ConfirmDialog(ed, "Load PAL") == Answer::kYes) ReadPalFile(ed);
  } else {
    MessageDialog(ed, "File is not ", "in directory");
  }
}

}  // namespace brixo
