// The state of the two modern layers over the editor's work: the undo
// history and the recovery file. Kept in the register like every other
// state; the operations are in src/history/.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace brixo {

// Bytes of the work image (see history/work_image.h) as they were on the
// other side of a step: undo and redo swap them with the live work.
struct WorkRun {
  std::uint32_t offset = 0;
  std::vector<std::uint8_t> bytes;
};

// Pixels of a panel field on both sides of a step, put back only while the
// field still shows what the step left there.
struct ScreenPatch {
  std::int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // inclusive
  std::vector<std::uint8_t> before;
  std::vector<std::uint8_t> after;
};

// One change to the user's work, as undo takes it back.
struct HistoryStep {
  std::vector<WorkRun> runs;
  std::vector<ScreenPatch> patches;
  // The slot the live work must be on before the runs are swapped in.
  std::int16_t frame = 1;
  // The colour and its three levels on both sides, restored only while the
  // same colour is current and its levels are still the step's.
  std::int16_t colour = 0;
  std::array<std::int16_t, 3> levels_before{};
  std::array<std::int16_t, 3> levels_after{};
  std::size_t bytes = 0;  // what the step keeps, for the history's bound
};

// The undo history: steps to undo (oldest first) and to redo (latest undone
// last), the change being recorded, and a stroke in progress.
struct HistoryState {
  std::deque<HistoryStep> undo;
  std::vector<HistoryStep> redo;
  std::size_t bytes = 0;  // kept by every step in both lists
  bool recording = false;
  std::vector<std::uint8_t> before;  // work image when the change began, packed
  std::vector<ScreenPatch> fields_before;
  std::int16_t colour_before = 0;
  std::array<std::int16_t, 3> levels_before{};
  int stroke_buttons = 0;         // 1 or 2 while a stroke is recorded
  bool stroke_continued = false;  // the current pass painted or erased
};

struct RecoveryWriter;  // history/recovery.cpp
struct RecoveryLock;    // history/recovery.cpp

// The recovery file of the working folder.
struct RecoveryState {
  bool enabled = false;
  bool ask = true;               // false: restore without asking (headless)
  bool background = false;       // writes on a thread of their own
  std::string path;              // the recovery file of this folder
  std::string folder;            // the working folder it belongs to
  std::uint64_t saves_seen = 0;  // FileState::PacWrites when last looked at
  bool unsaved = false;          // changes since start-up or the last save
  bool declined = false;         // the file was offered and declined, not yet replaced
  std::shared_ptr<RecoveryWriter> writer;
  // Held for the whole run: another editor on the same folder sees that
  // this one is alive and keeps a file of its own.
  std::shared_ptr<RecoveryLock> lock;
};

}  // namespace brixo
