#include "files/pac_file.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "edit/grid.h"
#include "files/file_names.h"
#include "files/pal_file.h"
#include "format/pac.h"
#include "screen/panel.h"
#include "store/frame_store.h"

namespace brixo {

namespace {

// The bits a DAC level holds.
constexpr std::uint8_t kLevelMask = 63;

// Bytes 762..767 of a palette: the levels of entries 254 and 255.
constexpr std::size_t kUiEntriesOffset = 3 * kPanelGrey;

// CurrentRed, CurrentGreen and CurrentBlue from the palette entry of CurrentColour.
void TakeCurrentLevels(Editor& ed) {
  const auto c = static_cast<std::size_t>(ed.colour.CurrentColour) * 3;
  ed.colour.CurrentRed = ed.colour.PaletteBytes[c];
  ed.colour.CurrentGreen = ed.colour.PaletteBytes[c + 1];
  ed.colour.CurrentBlue = ed.colour.PaletteBytes[c + 2];
}

// A file without a palette leaves the palette as it is, but the panel must
// stay readable: entries 254 and 255 take their fixed levels.
void ForcePanelColours(Editor& ed) {
  auto& palette = ed.colour.PaletteBytes;
  std::copy(UiColourBytes.begin(), UiColourBytes.end(), palette.begin() + kUiEntriesOffset);
  ed.kit.PaletteSet(palette, 0, 255);
}

// XOR-fills the interior of the cell at column x, row y.
void FlashCell(Editor& ed, int x, int y) {
  const Rect& r = ed.layout.CellRects[static_cast<std::size_t>(y * format::kFrameSide + x)];
  ed.kit.FillBox(platform::kXor, kPanelCyan, r.x1 + 1, r.y1 + 1, r.x2 - 1, r.y2 - 1);
}

// Slot CurrentFrame in WorkGrid and the preview square, for writing. The
// edit grid is left blank: what each slot would paint there, and the flash
// of its extent, would be replaced by the next slot and then by the current
// frame before the screen is shown again (nothing waits or polls while the
// pack is written), and painting 32 full frames cell by cell costs ten
// times the rest of the save.
void BringSlotToWrite(Editor& ed) {
  std::fill(ed.grid.WorkGrid.begin(), ed.grid.WorkGrid.end(), std::int16_t{0});
  ClearPreviewSquare(ed);
  ShowFrameImage(ed);
  LoadGridValues(ed);
}

// Writes one used slot's record at `position`; false when the write failed.
bool WriteFrameRecord(Editor& ed, platform::DosFile& file, std::int64_t& position) {
  const int slot = ed.store.CurrentFrame;
  DrawSlotReadout(ed);
  BringSlotToWrite(ed);
  SetFrameExtent(ed);
  const SlotRecord& info = ed.store.FrameInfo[static_cast<std::size_t>(slot)];
  const std::int32_t n = std::clamp(info.frame.block_last_word, 0, format::kLargestBlockLastWord);
  std::vector<std::uint8_t> block(2 * static_cast<std::size_t>(n) + 2, 0);
  const Point o = ed.layout.PreviewOrigin;
  ed.kit.BlockGet(o.x + info.frame.left, o.y + info.frame.top, o.x + info.frame.right,
                  o.y + info.frame.bottom, block);
  format::PacRecordHeader header{static_cast<std::int16_t>(slot), info.frame};
  header.frame.block_last_word = n;
  const auto header_bytes = format::EncodeRecordHeader(header);
  if (!file.WriteAt(position, header_bytes)) return false;
  if (!file.WriteAt(position + static_cast<std::int64_t>(header_bytes.size()), block)) return false;
  position += static_cast<std::int64_t>(header_bytes.size() + block.size());
  return true;
}

}  // namespace

void ApplyFilePalette(Editor& ed, std::span<const std::uint8_t, format::kPaletteBytes> bytes) {
  auto& palette = ed.colour.PaletteBytes;
  // The DAC holds 6 bits: a level from a file keeps its low 6 bits, so the
  // level readouts (two digits at most) never leave their field.
  const format::Palette levels = format::DecodePalette(bytes);
  std::transform(levels.begin(), levels.end(), palette.begin(),
                 [](std::uint8_t v) { return static_cast<std::uint8_t>(v & kLevelMask); });
  std::copy_n(palette.begin() + kUiEntriesOffset, 6, ed.colour.SavedUiEntries.begin());
  std::copy(UiColourBytes.begin(), UiColourBytes.end(), palette.begin() + kUiEntriesOffset);
  ed.kit.PaletteSet(palette, 0, 255);
}

void MeasureFrameExtent(Editor& ed) {
  if (!SetFrameExtent(ed)) return;  // no used cell: the fields keep their values
  const SlotRecord& info = ed.store.FrameInfo[static_cast<std::size_t>(ed.store.CurrentFrame)];
  const int top = info.frame.top, bottom = info.frame.bottom;
  const int left = info.frame.left, right = info.frame.right;
  // Two passes of the outline; each cell is XORed an even number of times.
  for (int pass = 0; pass < 2; ++pass) {
    for (int x = left; x <= right; ++x) {
      FlashCell(ed, x, top);
      FlashCell(ed, x, bottom);
    }
    for (int y = top; y <= bottom; ++y) {
      FlashCell(ed, left, y);
      FlashCell(ed, right, y);
    }
  }
}

bool SetFrameExtent(Editor& ed) {
  format::Frame used;
  for (std::size_t k = 0; k < format::kFrameCells; ++k) {
    used.cells[k] = ed.grid.WorkGrid[k] > 0 ? 1 : 0;
  }
  const std::optional<format::Extent> extent = format::UsedExtent(used);
  if (!extent) return false;
  ed.store.FrameInfo[static_cast<std::size_t>(ed.store.CurrentFrame)].frame =
      format::RecordOf(*extent);
  return true;
}

bool WritePacFile(Editor& ed) {
  const std::int16_t remembered = ed.store.CurrentFrame;
  const std::string name = PacFileName(ed.files.FileNumber);
  const platform::Dos& dos = ed.kit.dos();
  fileio::Failure why;
  bool ok = true;
  {
    // The new pack goes to a temporary file that takes the pack's name only
    // once it is complete; dropped on a failure, it leaves the old pack whole.
    platform::DosReplacement replacement = dos.BeginReplace(name, &why);
    platform::DosFile& file = replacement.file;
    ok = file.is_open();

    const auto header = format::EncodePacHeader(ed.files.PacTitle, UsedSlotCount(ed.store));
    ok = ok && file.WriteAt(0, header);

    std::int64_t position = static_cast<std::int64_t>(header.size());
    ClearFrame(ed);  // the grid stays blank until the current frame comes back
    for (int slot = 1; slot <= kSlots && ok; ++slot) {
      if (ed.store.FrameInfo[static_cast<std::size_t>(slot)].InUse != 1) continue;
      ed.store.CurrentFrame = static_cast<std::int16_t>(slot);
      ok = WriteFrameRecord(ed, file, position);
    }
    if (ok) {
      auto& palette = ed.colour.PaletteBytes;
      std::copy(ed.colour.SavedUiEntries.begin(), ed.colour.SavedUiEntries.end(),
                palette.begin() + kUiEntriesOffset);
      ok = file.WriteAt(position, palette) && file.Sync();
    }
    if (file.is_open()) ok = file.Close() && ok;
    ok = ok && dos.Commit(replacement, &why);
    if (ok) ++ed.files.PacWrites;
  }

  // The current frame back on the grid, which is blank since the loop began.
  ed.store.CurrentFrame = remembered;
  BringSlotToWrite(ed);
  PaintUsedCells(ed);
  DrawSlotReadout(ed);
  if (!ok) ShowRefusal(ed, why, kCantWrite, name);
  return ok;
}

std::optional<FileImage> ReadPacImage(Editor& ed) {
  return ReadFileImage(ed, PacFileName(ed.files.FileNumber), format::kLargestPacBytes,
                       format::kPaletteBytes);
}

void LoadPacImage(Editor& ed, const FileImage& image) {
  using format::kPacHeaderBytes;
  using format::kPaletteBytes;
  const std::span<const std::uint8_t> head = image.head;
  bool cut_short = image.length < static_cast<std::int64_t>(format::kSmallestPacBytes);

  std::int16_t count = 0;
  if (head.size() >= kPacHeaderBytes) {
    const format::PacHeader header = format::DecodePacHeader(head.first<kPacHeaderBytes>());
    ed.files.PacTitle = FixedText(header.title, format::kTitleBytes);
    count = header.frame_count;
  }
  DrawTitleField(ed, ed.files.PacTitle);
  if (!cut_short && image.tail.size() == kPaletteBytes) {
    ApplyFilePalette(ed, std::span<const std::uint8_t, kPaletteBytes>(image.tail));
  } else {
    ForcePanelColours(ed);
  }

  // The records lie between the header and the palette at the file's end.
  const std::size_t records_end =
      cut_short ? kPacHeaderBytes
                : std::min(head.size(), static_cast<std::size_t>(image.length) - kPaletteBytes);
  // A pack holds 32 slots; records past the 32nd are not read, and reported.
  const format::PacWalk walk =
      format::WalkPacRecords(head, std::min<int>(count, kSlots), records_end);
  cut_short = cut_short || walk.end != format::PacWalkEnd::kAllRecords;
  bool skipped = count > kSlots;
  const Point o = ed.layout.PreviewOrigin;
  for (const format::PacRecord& record : walk.records) {
    if (!record.sound) {
      skipped = true;
      continue;
    }
    const format::PacRecordHeader& header = record.header;
    ed.store.CurrentFrame = header.slot;
    SlotRecord& info = ed.store.FrameInfo[static_cast<std::size_t>(header.slot)];
    info.InUse = 1;
    info.frame = header.frame;
    ed.kit.BlockPut(platform::kSet, o.x + header.frame.left, o.y + header.frame.top, record.block);
    for (int x = header.frame.left; x <= header.frame.right; ++x) {
      for (int y = header.frame.top; y <= header.frame.bottom; ++y) {
        ed.grid.WorkGrid[static_cast<std::size_t>(format::kFrameSide * y + x)] =
            static_cast<std::int16_t>(ed.kit.GetPoint(o.x + x, o.y + y));
      }
    }
    CopyFrameToSlot(ed);  // the counts follow once every record is read
    std::fill(ed.grid.WorkGrid.begin(), ed.grid.WorkGrid.end(), std::int16_t{0});
    ed.kit.FillBox(platform::kSet, 0, o.x - 1, o.y - 1, o.x + ed.layout.GridColumns + 1,
                   o.y + ed.layout.GridRows + 1);
    DrawSlotReadout(ed);
  }

  // Counted from the slots read, so the count always matches the records a
  // later save writes, whatever count the file carried.
  ed.store.FrameCount = UsedSlotCount(ed.store);

  ed.store.CurrentFrame = 1;
  ShowFrameImage(ed);
  LoadGridColours(ed);
  DrawSlotReadout(ed);
  TakeCurrentLevels(ed);

  const std::string name = PacFileName(ed.files.FileNumber);
  if (cut_short) {
    ShowFileFailure(ed, kShortFile, name);
  } else if (skipped) {
    ShowFileFailure(ed, kBadFrames, name);
  }
}

void ReadPacFile(Editor& ed) {
  if (ed.files.FoundPacNumber != 0) {
    if (const std::optional<FileImage> image = ReadPacImage(ed)) {
      LoadPacImage(ed, *image);
      return;
    }
    // The pack could not be read (the message box has said so): the editor
    // starts as without a pack, so that the panel colours are set.
  }
  LoadStartupPalette(ed);
  TakeCurrentLevels(ed);
}

}  // namespace brixo
