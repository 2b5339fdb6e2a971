// The three subcommands and what they share: messages, palettes for images,
// and frames as images.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interop/pack_reading.h"
#include "png/indexed_png.h"

namespace brixo::interop {

// Each runs one subcommand on the arguments after its name and returns the
// exit status (kExitSuccess, kExitFailure, kExitUsage).
int RunExport(const std::vector<std::string>& args);
int RunImport(const std::vector<std::string>& args);
int RunPalette(const std::vector<std::string>& args);

// "brixo COMMAND: FILE: REASON" on stderr (here and below, control
// characters shown as \xNN); returns kExitFailure.
int ReportFailure(std::string_view command, std::string_view file, std::string_view reason);
// "brixo COMMAND: FILE: NOTE" on stderr, for what the user should know.
void ReportNote(std::string_view command, std::string_view file, std::string_view note);
// "brixo COMMAND: MESSAGE" and a pointer to the help on stderr; returns kExitUsage.
int ReportUsage(std::string_view command, std::string_view message);
// Prints the text on stdout; returns kExitSuccess.
int PrintHelp(std::string_view text);

// The palette as 8-bit levels for an image file.
std::array<std::uint8_t, 768> EightBitColours(const format::Palette& palette);
// The same as the 256 colour-table entries of an indexed image.
std::vector<std::array<std::uint8_t, 3>> ImagePalette(const format::Palette& palette);

// The rectangle `area` of the frame, each pixel enlarged to scale x scale,
// with the 256 colours of `palette`.
png::IndexedImage FrameImage(const format::Frame& frame, const format::Extent& area, int scale,
                             const format::Palette& palette);

// The whole 99 x 99 frame.
inline constexpr format::Extent kWholeFrame{0, 0, format::kFrameSide - 1, format::kFrameSide - 1};

// Copies `from` into `to` with its top left pixel at (x, y).
void PasteImage(const png::IndexedImage& from, int x, int y, png::IndexedImage& to);

}  // namespace brixo::interop
