// The 32 frame slots in extended memory: the FRAME area holds each slot's
// preview picture as a block image, the GRCLR area its WorkGrid words.
#pragma once

#include <cstdint>

#include "state/editor.h"

namespace brixo {

inline constexpr std::int32_t kFrameStride = 10009;
inline constexpr std::int32_t kFrameBytes = 10008;
inline constexpr std::int32_t kGridStride = 19604;
inline constexpr std::int32_t kGridBytes = 19604;
inline constexpr long kFrameAreaKb = 320;
inline constexpr long kGridAreaKb = 628;

// Allocates the FRAME and GRCLR areas; on a failure prints "CANT ALLOC ..."
// and ends the program.
void AllocateFrameStore(Editor& ed);
// Empties WorkGrid and stores it into every slot, 32 down to 1; CurrentFrame
// is 1 afterwards and no slot is in use.
void InitFrameStore(Editor& ed);
// What SaveFrame leaves on the edit grid and in the preview square.
enum class AfterSave {
  kClear,     // the frame blanked, ready for another slot
  kKeepGrid,  // the frame still being edited
};

// Stores the preview square and WorkGrid into slot CurrentFrame, updates
// InUse and FrameCount, then clears the frame unless told to keep it.
void SaveFrame(Editor& ed, AfterSave after = AfterSave::kClear);
// The first part of SaveFrame alone: the preview square and WorkGrid into
// slot CurrentFrame, nothing counted or cleared (the pack reader's copy,
// which keeps its own counts).
void CopyFrameToSlot(Editor& ed);
// The number of slots whose InUse is 1.
std::int16_t UsedSlotCount(const StoreState& store);
// Draws slot CurrentFrame's stored picture at PreviewOrigin; hides the pointer.
void ShowFrameImage(Editor& ed);
// Loads slot CurrentFrame's words into WorkGrid and paints its used cells;
// the grid must be blank beforehand.
void LoadGridColours(Editor& ed);
// Loads slot CurrentFrame's words into WorkGrid without drawing anything.
void LoadGridValues(Editor& ed);
// Releases both areas; a failed release ends the program.
void FreeFrameStore(Editor& ed);

// Frame command: saves the slot, moves to the next slot (or the previous one
// for Step::kDown, wrapping within 1..32), shows it and waits for the release.
void FrameCommand(Editor& ed, Step step);
// Insert Frame: on yes, copies the frame being edited into slot InsertTarget
// and goes on editing it there.
void InsertFrameCommand(Editor& ed);

}  // namespace brixo
