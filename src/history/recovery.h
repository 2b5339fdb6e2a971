// The recovery file of the working folder: after every completed change the
// unsaved work goes to it, under $XDG_STATE_HOME/brixo/ (or the folder a
// headless run names with --recover), one file per working folder. Start-up
// offers it back; a confirmed Quit and a Save that leaves nothing unsaved
// remove it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "state/editor.h"

namespace brixo {

// Where recovery files live for a windowed run: $XDG_STATE_HOME/brixo when
// that is an absolute path, else $HOME/.local/state/brixo; "" without either.
std::string DefaultRecoveryFolder();

// The recovery file's bytes for a work image packed by PackWork, handed to
// zlib a block at a time, as the writer makes them; empty when the packed
// bytes are not a whole packed image.
std::vector<std::uint8_t> EncodePackedWork(const std::string& folder,
                                           std::span<const std::uint8_t> packed);

// Turns recovery on for this run, with the files in `folder`: asking before
// a restore or not, and writing on a thread of its own or at once.
void EnableRecovery(Editor& ed, const std::string& folder, bool ask, bool background);

// At start-up, before the main loop: finds the working folder's recovery
// file and, when it is sound, asks "UNSAVED WORK / Restore?" (or restores
// without asking). Yes puts the work back, still unsaved; No leaves the
// file until the next change replaces it.
void OfferRecovery(Editor& ed);

// The work changed (a step, an undo, a redo): the recovery file follows, or,
// after a pack was written whole, is removed.
void WorkChanged(Editor& ed);
// Once a pass: a pack written whole since the last look leaves nothing
// unsaved, so the recovery file goes.
void NoticeSaves(Editor& ed);

// The run ends without a Quit (a stop signal, a closed session): the last
// change reaches the recovery file before the program ends.
void FlushRecovery(Editor& ed);
// A confirmed Quit: the recovery file is removed.
void DiscardRecovery(Editor& ed);

}  // namespace brixo
