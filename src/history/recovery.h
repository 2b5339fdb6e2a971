// The recovery file of the working folder: after every completed change the
// unsaved work goes to it, under $XDG_STATE_HOME/brixo/ (or the folder a
// headless run names with --recover), one file per working folder. Start-up
// offers it back; a confirmed Quit and a Save that leaves nothing unsaved
// remove it.
#pragma once

#include <cstdint>
#include <optional>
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

// Whom a run's recovery serves: a person at the window, who is asked before
// a restore and whose input never waits for a write (the file is written on
// a thread of its own); a person at the web page, asked too, whose file is
// written at once (the page has no threads; the packing runs in the browser
// while the editor sleeps); or a script, restored without a question and
// written at once.
enum class RecoveryFor { kWindow, kPage, kScript };

// Turns recovery on for this run, with the files in `folder`. Start-up
// checks the folder; one that cannot be made, or that someone else could
// change, turns recovery off again with a line on stderr.
void EnableRecovery(Editor& ed, const std::string& folder, RecoveryFor run);

// The work image a recovery file holds for the working folder `folder`,
// when the file is whole and every field of the image is in its range
// (IsSoundWorkImage); nothing otherwise.
std::optional<std::vector<std::uint8_t>> ReadRecoveryImage(std::span<const std::uint8_t> file,
                                                           const std::string& folder);
// Puts a sound work image back into the editor, on the screen too; the work
// counts as unsaved.
void RestoreRecoveredWork(Editor& ed, std::span<const std::uint8_t> image);

// At start-up, before the main loop: takes the lock of the first of the
// working folder's recovery files whose editor is gone (so that a second
// editor on the folder keeps a file of its own and never offers the first
// one's), and, when that file is sound, asks "UNSAVED WORK / Restore?" (or
// restores without asking). Yes puts the work back, still unsaved; No
// leaves the file until the next change replaces it. Where the state folder
// is not the user's alone, or something other than the user's own regular
// file stands in the recovery file's place, recovery is off for the run and
// stderr says why, once.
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
