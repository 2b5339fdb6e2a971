#include "history/history.h"

#include <algorithm>
#include <array>
#include <string>

#include "history/packed_work.h"
#include "history/recovery.h"
#include "history/work_diff.h"
#include "history/work_image.h"
#include "screen/geometry.h"
#include "screen/panel.h"
#include "store/frame_store.h"

namespace brixo {

namespace {

using namespace work_image;

// The colour column's rows whose line above holds the red and the blue
// level readouts, digits and a blank each.
constexpr std::size_t kRedRow = 2;
constexpr std::size_t kBlueRow = 6;
constexpr int kLevelChars = 3;
constexpr int kCharWidth = 8;
constexpr int kCharHeight = 14;
// The panel fields that commands redraw without state to redraw them from
// (the level readouts are captured too, as a level step and Load leave them):
// the title field (17 characters) and the entry line (8 characters), each
// with the entry cursor's column after its last cell.
constexpr std::array<std::pair<PanelButton, int>, 2> kFields = {
    {{PanelButton::Title, static_cast<int>(format::kTitleBytes)}, {PanelButton::EntryLine, 8}}};

std::array<std::int16_t, 3> Levels(const Editor& ed) {
  return {ed.colour.CurrentRed, ed.colour.CurrentGreen, ed.colour.CurrentBlue};
}

void SetLevels(Editor& ed, const std::array<std::int16_t, 3>& levels) {
  ed.colour.CurrentRed = levels[0];
  ed.colour.CurrentGreen = levels[1];
  ed.colour.CurrentBlue = levels[2];
}

std::vector<std::uint8_t> Pixels(const Editor& ed, const ScreenPatch& p) {
  std::vector<std::uint8_t> pixels;
  pixels.reserve(static_cast<std::size_t>((p.x2 - p.x1 + 1) * (p.y2 - p.y1 + 1)));
  for (int y = p.y1; y <= p.y2; ++y) {
    for (int x = p.x1; x <= p.x2; ++x)
      pixels.push_back(static_cast<std::uint8_t>(ed.kit.GetPoint(x, y)));
  }
  return pixels;
}

void PutPixels(Editor& ed, const ScreenPatch& p, const std::vector<std::uint8_t>& pixels) {
  std::size_t i = 0;
  for (int y = p.y1; y <= p.y2; ++y) {
    for (int x = p.x1; x <= p.x2; ++x) ed.kit.DrawPoint(platform::kSet, pixels[i++], x, y);
  }
}

// The panel fields as they stand, `before` filled.
std::vector<ScreenPatch> CaptureFields(const Editor& ed) {
  std::vector<ScreenPatch> fields;
  for (const auto& [button, chars] : kFields) {
    const Rect& r = ButtonRect(ed, button);
    ScreenPatch p;
    p.x1 = r.x1;
    p.y1 = r.y1;
    p.x2 = static_cast<std::int16_t>(std::max<int>(r.x2, r.x1 + kCharWidth * chars));
    p.y2 = static_cast<std::int16_t>(std::max<int>(r.y2, r.y1 + kCharHeight - 1));
    p.x2 = std::min<std::int16_t>(p.x2, 639);
    p.before = Pixels(ed, p);
    fields.push_back(std::move(p));
  }
  const ColumnRect& red = ed.layout.ColourColumnRects[kRedRow];
  const ColumnRect& blue = ed.layout.ColourColumnRects[kBlueRow];
  ScreenPatch levels;
  levels.x1 = red.x1;
  levels.y1 = static_cast<std::int16_t>(red.y1 - 1);
  levels.x2 = static_cast<std::int16_t>(red.x1 + kCharWidth * kLevelChars - 1);
  levels.y2 = static_cast<std::int16_t>(blue.y1 - 1 + kCharHeight - 1);
  levels.before = Pixels(ed, levels);
  fields.push_back(std::move(levels));
  return fields;
}

// Whether the change touched the work as the user sees it. A Save stores the
// frame being edited into its slot and measures the frames it writes; those
// bytes alone, and the panel colours' own levels, make no step.
bool ChangesWork(const std::vector<WorkRun>& runs, int frame) {
  const std::size_t own_grid = kGrids + static_cast<std::size_t>(frame - 1) * kGridPart;
  for (const WorkRun& run : runs) {
    const std::size_t low = run.offset, high = run.offset + run.bytes.size();
    auto overlaps = [&](std::size_t a, std::size_t b) { return low < b && a < high; };
    if (overlaps(kGrids, own_grid) || overlaps(own_grid + kGridPart, kInfo)) return true;
    if (overlaps(kWorkGrid, kPalette + 3 * kPanelGrey)) return true;
    if (overlaps(kSavedUi, kFrameCount)) return true;  // DAC, titles, current frame
    if (overlaps(kFileNumber, kBytes)) return true;
  }
  return false;
}

std::size_t BytesOf(const HistoryStep& step) {
  std::size_t n = sizeof(HistoryStep);
  for (const WorkRun& run : step.runs) n += sizeof(WorkRun) + run.bytes.size();
  for (const ScreenPatch& p : step.patches)
    n += sizeof(ScreenPatch) + p.before.size() + p.after.size();
  return n;
}

void Forget(HistoryState& h, const HistoryStep& step) { h.bytes -= std::min(h.bytes, step.bytes); }

void DropRedo(HistoryState& h) {
  for (const HistoryStep& step : h.redo) Forget(h, step);
  h.redo.clear();
}

void KeepWithinBound(HistoryState& h) {
  while (!h.undo.empty() && (h.undo.size() > kHistorySteps || h.bytes > kHistoryBytes)) {
    Forget(h, h.undo.front());
    h.undo.pop_front();
  }
}

void EndStroke(Editor& ed) {
  if (ed.history.stroke_buttons == 0) return;
  ed.history.stroke_buttons = 0;
  EndChange(ed);
}

// Swaps a step with the live work: afterwards the step holds what the work
// was, and the work and the screen are as on the step's other side.
void SwapStep(Editor& ed, HistoryStep& step) {
  WorkParts parts;
  if (ed.store.CurrentFrame != step.frame) {
    // Onto the step's slot the way the Frame command goes: the frame being
    // edited into its slot, the other one out of its slot.
    SaveFrame(ed, AfterSave::kKeepGrid);
    ed.store.CurrentFrame = step.frame;
    LoadGridValues(ed);
    parts.work_grid = parts.current_frame = true;
  }
  // Chunk by chunk, the step's bytes change places with the live work's.
  for (const WorkRun& run : step.runs) parts.Mark(run.offset, run.bytes.size());
  std::vector<std::uint8_t> scratch(kLargestChunk);
  auto run = step.runs.begin();
  for (std::size_t c = 0; c < kChunks && run != step.runs.end(); ++c) {
    const ChunkRange range = Chunk(c);
    const std::size_t end = range.offset + range.size;
    if (run->offset >= end) continue;
    const std::span<std::uint8_t> chunk = std::span(scratch).first(range.size);
    CaptureChunk(ed, c, chunk);
    for (auto r = run; r != step.runs.end() && r->offset < end; ++r) {
      const std::size_t low = std::max<std::size_t>(r->offset, range.offset);
      const std::size_t high = std::min(r->offset + r->bytes.size(), end);
      if (low >= high) continue;
      std::swap_ranges(r->bytes.begin() + static_cast<std::ptrdiff_t>(low - r->offset),
                       r->bytes.begin() + static_cast<std::ptrdiff_t>(high - r->offset),
                       chunk.begin() + static_cast<std::ptrdiff_t>(low - range.offset));
    }
    RestoreChunk(ed, c, chunk, parts);
    // Runs that end in this chunk are done with.
    while (run != step.runs.end() && run->offset + run->bytes.size() <= end) ++run;
  }
  step.frame = ed.store.CurrentFrame;
  ShowWork(ed, parts);
  for (ScreenPatch& p : step.patches) {
    if (Pixels(ed, p) == p.after) PutPixels(ed, p, p.before);
    std::swap(p.before, p.after);
  }
  if (ed.colour.CurrentColour == step.colour && Levels(ed) == step.levels_after) {
    SetLevels(ed, step.levels_before);
  }
  std::swap(step.levels_before, step.levels_after);
  WorkChanged(ed);
}

}  // namespace

void BeginChange(Editor& ed) {
  EndStroke(ed);
  HistoryState& h = ed.history;
  PackWork(ed, h.before);
  h.fields_before = CaptureFields(ed);
  h.colour_before = ed.colour.CurrentColour;
  h.levels_before = Levels(ed);
  h.recording = true;
}

void EndChange(Editor& ed) {
  HistoryState& h = ed.history;
  if (!h.recording) return;
  h.recording = false;
  // The work as it is now, a chunk at a time, against the packed snapshot a
  // block at a time; the slot the change began on is read on the way.
  std::vector<std::uint8_t> after(kLargestChunk);
  std::array<std::uint8_t, kPackBlockBytes> fill;
  PackedReader snapshot(h.before);
  RunFinder finder;
  std::array<std::uint8_t, 2> frame_bytes{};
  for (std::size_t c = 0; c < kChunks; ++c) {
    const ChunkRange range = Chunk(c);
    const auto now = std::span(after).first(range.size);
    CaptureChunk(ed, c, now);
    for (std::size_t at = 0; at < range.size; at += kPackBlockBytes) {
      const std::size_t n = std::min(kPackBlockBytes, range.size - at);
      const std::span<const std::uint8_t> was = snapshot.NextBlock(n, fill);
      if (was.empty()) return;  // no snapshot to compare with
      const std::size_t offset = range.offset + at;
      finder.Feed(offset, was, now.subspan(at, n));
      for (std::size_t i = 0; i < frame_bytes.size(); ++i) {
        const std::size_t k = kCurrentFrame + i;
        if (k >= offset && k < offset + n) frame_bytes[i] = was[k - offset];
      }
    }
  }
  HistoryStep step;
  step.runs = finder.Finish();
  const auto frame_before = static_cast<std::int16_t>(frame_bytes[0] | (frame_bytes[1] << 8));
  if (!ChangesWork(step.runs, frame_before)) return;
  step.frame = ed.store.CurrentFrame;
  for (ScreenPatch& p : h.fields_before) {
    p.after = Pixels(ed, p);
    if (p.after != p.before) step.patches.push_back(std::move(p));
  }
  step.colour = h.colour_before;
  step.levels_before = h.levels_before;
  step.levels_after = Levels(ed);
  if (ed.colour.CurrentColour != step.colour) step.levels_after = step.levels_before;
  step.bytes = BytesOf(step);
  DropRedo(h);
  h.bytes += step.bytes;
  h.undo.push_back(std::move(step));
  KeepWithinBound(h);
  WorkChanged(ed);
}

void ContinueStroke(Editor& ed, int buttons) {
  HistoryState& h = ed.history;
  if (h.stroke_buttons != buttons) {
    EndStroke(ed);
    BeginChange(ed);
    h.stroke_buttons = buttons;
  }
  h.stroke_continued = true;
}

void EndPass(Editor& ed) {
  HistoryState& h = ed.history;
  if (!h.stroke_continued) EndStroke(ed);
  h.stroke_continued = false;
  NoticeSaves(ed);
}

void EndRun(Editor& ed) { EndStroke(ed); }

void UndoStep(Editor& ed) {
  EndStroke(ed);
  HistoryState& h = ed.history;
  if (h.undo.empty()) return;
  HistoryStep step = std::move(h.undo.back());
  h.undo.pop_back();
  SwapStep(ed, step);
  h.redo.push_back(std::move(step));
}

void RedoStep(Editor& ed) {
  EndStroke(ed);
  HistoryState& h = ed.history;
  if (h.redo.empty()) return;
  HistoryStep step = std::move(h.redo.back());
  h.redo.pop_back();
  SwapStep(ed, step);
  h.undo.push_back(std::move(step));
}

}  // namespace brixo
