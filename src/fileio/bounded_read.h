// Reads of a stranger's file that neither block nor grow without bound: the
// open never waits (O_NONBLOCK, then fstat of the opened descriptor), and
// no more is read than the caller's format can hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "fileio/file_rules.h"

namespace brixo::fileio {

// The bytes a bounded read took from a file.
struct BoundedRead {
  std::vector<std::uint8_t> head;  // the first min(length, head limit) bytes
  std::vector<std::uint8_t> tail;  // the last `tail` bytes, when the file is longer than the head
  std::uint64_t length = 0;        // the file's whole length
  // Whether the head is the whole file.
  bool whole() const { return length == head.size(); }
};

// Opens the regular file `name` leads to by the rules of `reach` without
// blocking (a FIFO, device or directory there, or put there after the
// check, is refused as kNotRegular), reads at most `head_limit` bytes from
// its start and, when the file is longer than that, its last `tail_bytes`
// bytes (none when the file is shorter than them), and closes it. Nothing,
// with *why set, when it cannot be opened or read.
std::optional<BoundedRead> ReadBounded(std::string_view name, Reach reach, std::size_t head_limit,
                                       std::size_t tail_bytes, Failure* why);

}  // namespace brixo::fileio
