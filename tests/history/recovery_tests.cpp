// The recovery file's format: what is written reads back, and a file cut
// short, changed in any byte or written for another folder is refused.
#include <gtest/gtest.h>

#include <numeric>

#include "history/recovery_file.h"

namespace brixo {
namespace {

std::vector<std::uint8_t> Image() {
  std::vector<std::uint8_t> image(5000);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 % 251);
  return image;
}

TEST(RecoveryFile, RoundTrip) {
  const auto image = Image();
  const auto file = EncodeRecovery("/home/u/sprites", image);
  const auto back = DecodeRecovery(file, "/home/u/sprites", image.size());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, image);
}

TEST(RecoveryFile, TornChangedOrForeignFilesAreRefused) {
  const auto image = Image();
  const auto file = EncodeRecovery("/home/u/sprites", image);
  for (std::size_t n = 0; n < file.size(); n += 7) {
    EXPECT_FALSE(DecodeRecovery(std::span(file).first(n), "/home/u/sprites", image.size())) << n;
  }
  for (std::size_t at = 0; at < file.size(); ++at) {
    auto changed = file;
    changed[at] ^= 0x20;
    EXPECT_FALSE(DecodeRecovery(changed, "/home/u/sprites", image.size())) << at;
  }
  EXPECT_FALSE(DecodeRecovery(file, "/home/u/other", image.size()));
  EXPECT_FALSE(DecodeRecovery(file, "/home/u/sprites", image.size() + 2));
}

}  // namespace
}  // namespace brixo
