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

void AllocateFrameStore(Editor& ed);
void InitFrameStore(Editor& ed);
void SaveFrame(Editor& ed);
void ShowFrameImage(Editor& ed);
void LoadGridColours(Editor& ed);
void FreeFrameStore(Editor& ed);

// Frame command: next slot, or previous with `previous`.
void FrameCommand(Editor& ed, bool previous);
void InsertFrameCommand(Editor& ed);

}  // namespace brixo
