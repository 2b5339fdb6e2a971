// The recovery file's format, as pure functions over bytes, and its crash-
// safe write. A file is: the 8-byte mark "BRIXOREC", a 16-bit version, the
// lengths of the folder name, of the work image and of its compressed form
// (32-bit each), a CRC-32 over all of the file but itself, the folder's
// name, then the work image compressed with zlib. A file cut short, changed
// or written for another folder or image size is refused whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/file_rules.h"

namespace brixo {

inline constexpr std::size_t kRecoveryHeaderBytes = 8 + 2 + 4 + 4 + 4 + 4;
static_assert(kRecoveryHeaderBytes == 26);
inline constexpr std::uint16_t kRecoveryVersion = 1;

// The file's bytes for `image` of the work in `folder`.
std::vector<std::uint8_t> EncodeRecovery(std::string_view folder,
                                         std::span<const std::uint8_t> image);
// The same file for an image of `image_bytes` that `next` hands over a
// piece at a time, in order (a piece is read before the next call; an empty
// piece ends it). Nothing when the pieces do not add up to `image_bytes`.
std::vector<std::uint8_t> EncodeRecoveryPieces(
    std::string_view folder, std::size_t image_bytes,
    const std::function<std::span<const std::uint8_t>()>& next);
// The work image a file holds for `folder`, when it is whole, sound and of
// `image_bytes`; nothing otherwise.
std::optional<std::vector<std::uint8_t>> DecodeRecovery(std::span<const std::uint8_t> file,
                                                        std::string_view folder,
                                                        std::size_t image_bytes);

// The longest file that can hold a work image of `image_bytes`: the header,
// the longest folder name and the image as zlib packs it at its worst.
std::size_t LargestRecoveryFile(std::size_t image_bytes);

// Writes `bytes` to `path` so that a crash at any point leaves either the
// old file or the new one, by the program's one crash-safe replace; a
// temporary that a killed write left is removed by the next write. The name
// is never followed through a link, and only a regular file of this user is
// replaced; the file is the user's alone (0600). false (and no temporary
// file) on a failure, with *why set.
bool ReplaceFileSafely(const std::string& path, std::span<const std::uint8_t> bytes,
                       fileio::Failure* why);
// The whole file at `path` when it is a regular file of this user, reached
// without a link and at most `limit` bytes long; the open never blocks.
// Nothing, with *why set, otherwise (ENOENT when there is no file).
std::optional<std::vector<std::uint8_t>> ReadPrivateFile(const std::string& path, std::size_t limit,
                                                         fileio::Failure* why);

}  // namespace brixo
