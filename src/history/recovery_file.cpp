/*
 * Builds and checks the recovery file's bytes: a fixed header, the working folder's path, then the
 * packed work image. Encoding packs first and fills in the header afterwards, since the packed
 * length and the checksum are known only then. Decoding goes the other way and unpacks only after
 * the header, lengths, checksum and folder have all matched. The last two functions move such
 * bytes to and from disk through fileio, with private reach.
 */
#include "history/recovery_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "fileio/bounded_read.h"
#include "fileio/replacement.h"
#include "history/recovery_codec.h"

namespace brixo {

namespace {

constexpr char kMark[8] = {'B', 'R', 'I', 'X', 'O', 'R', 'E', 'C'};
constexpr std::size_t kVersionAt = 8;
constexpr std::size_t kFolderLengthAt = 10;
constexpr std::size_t kImageLengthAt = 14;
constexpr std::size_t kPackedLengthAt = 18;
constexpr std::size_t kCrcAt = 22;
// Folder names longer than this are not ours.
constexpr std::size_t kLongestFolder = 1 << 16;

// Lowest byte first whatever the machine's own order: 0x00012345 is stored as 45 23 01 00.
void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t Get32(std::span<const std::uint8_t> in, std::size_t at) {
  std::uint32_t v = 0;
  // The cast comes before the shift, because a byte promoted to int could overflow when shifted by
  // 24.
  for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(in[at + i]) << (8 * i);
  return v;
}

// CRC-32 of the file without its CRC field.
std::uint32_t FileCrc(std::span<const std::uint8_t> file) {
  return recovery_codec::Crc32({file.first(kCrcAt), file.subspan(kRecoveryHeaderBytes)});
}

}  // namespace

std::vector<std::uint8_t> EncodeRecoveryPieces(
    std::string_view folder, std::size_t image_bytes,
    const std::function<std::span<const std::uint8_t>()>& next) {
  // Pack appends, so the room for header and folder must exist before it runs.
  std::vector<std::uint8_t> file(kRecoveryHeaderBytes + folder.size());
  const std::optional<std::size_t> fed = recovery_codec::Pack(next, file);
  // A source that ended early gives an empty result, which the recovery writer takes as "keep the
  // old file".
  if (!fed || *fed != image_bytes) return {};
  const std::size_t packed = file.size() - kRecoveryHeaderBytes - folder.size();
  std::memcpy(file.data(), kMark, sizeof kMark);
  file[kVersionAt] = static_cast<std::uint8_t>(kRecoveryVersion & 0xFF);
  file[kVersionAt + 1] = static_cast<std::uint8_t>(kRecoveryVersion >> 8);
  Put32(file, kFolderLengthAt, static_cast<std::uint32_t>(folder.size()));
  Put32(file, kImageLengthAt, static_cast<std::uint32_t>(image_bytes));
  Put32(file, kPackedLengthAt, static_cast<std::uint32_t>(packed));
  std::memcpy(file.data() + kRecoveryHeaderBytes, folder.data(), folder.size());
  // Last, because the checksum covers every other header field, the folder and the packed bytes.
  Put32(file, kCrcAt, FileCrc(file));
  return file;
}

std::vector<std::uint8_t> EncodeRecovery(std::string_view folder,
                                         std::span<const std::uint8_t> image) {
  // Pack asks until it gets an empty piece, so the second call must return one.
  bool handed = false;
  return EncodeRecoveryPieces(folder, image.size(), [&] {
    const std::span<const std::uint8_t> piece = handed ? std::span<const std::uint8_t>{} : image;
    handed = true;
    return piece;
  });
}

std::optional<std::vector<std::uint8_t>> DecodeRecovery(std::span<const std::uint8_t> file,
                                                        std::string_view folder,
                                                        std::size_t image_bytes) {
  // Must precede the fixed-offset reads below.
  if (file.size() < kRecoveryHeaderBytes) return std::nullopt;
  if (std::memcmp(file.data(), kMark, sizeof kMark) != 0) return std::nullopt;
  const auto version = static_cast<std::uint16_t>(file[kVersionAt] | (file[kVersionAt + 1] << 8));
  if (version != kRecoveryVersion) return std::nullopt;
  const std::size_t folder_length = Get32(file, kFolderLengthAt);
  const std::size_t image_length = Get32(file, kImageLengthAt);
  const std::size_t packed_length = Get32(file, kPackedLengthAt);
  if (folder_length > kLongestFolder || image_length != image_bytes) return std::nullopt;
  // The match is exact, so cut and extended files both fail: a 10-byte folder and 500 packed bytes
  // need the header plus 510.
  if (file.size() != kRecoveryHeaderBytes + folder_length + packed_length) return std::nullopt;
  if (Get32(file, kCrcAt) != FileCrc(file)) return std::nullopt;
  const auto name = file.subspan(kRecoveryHeaderBytes, folder_length);
  // The file's name carries only a hash of the folder, so the stored path decides whose work this
  // is.
  if (std::string_view(reinterpret_cast<const char*>(name.data()), name.size()) != folder) {
    return std::nullopt;
  }
  return recovery_codec::Unpack(file.subspan(kRecoveryHeaderBytes + folder_length), image_length);
}

std::size_t LargestRecoveryFile(std::size_t image_bytes) {
  return kRecoveryHeaderBytes + kLongestFolder + recovery_codec::PackBound(image_bytes);
}

bool ReplaceFileSafely(const std::string& path, std::span<const std::uint8_t> bytes,
                       fileio::Failure* why) {
  return fileio::ReplaceWhole(path, fileio::Reach::kPrivate, bytes, why);
}

std::optional<std::vector<std::uint8_t>> ReadPrivateFile(const std::string& path, std::size_t limit,
                                                         fileio::Failure* why) {
  std::optional<fileio::BoundedRead> read =
      fileio::ReadBounded(path, fileio::Reach::kPrivate, limit, 0, why);
  if (!read) return std::nullopt;
  // A cut-off head never reaches the decoder; OfferRecovery keeps recovery on after kTooLarge,
  // unlike most other refusals.
  if (!read->whole()) {
    *why = fileio::Failure{fileio::Refusal::kTooLarge};
    return std::nullopt;
  }
  return std::move(read->head);
}

}  // namespace brixo
