// The emulated machine's answers to the start-up checks, and the XMS calls
// that fail. Defaults describe a machine that passes every check.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brixo::platform {

struct XmsFault {
  long call = 0;  // the N-th counted XMS call (allocate, free, put, get), from 1
  int code = 0;   // the error code that call fails with
};

struct MachineProfile {
  int card = 7;
  int cpu = 586;
  int vram_kb = 1024;
  bool xms_driver = true;
  long xms_kb = 15360;               // free extended memory
  std::optional<long> xms_block_kb;  // largest free block; default xms_kb
  int buttons = 3;
  int mouse_type = 4;
  int mouse_major = 8;
  int mouse_minor = 20;
  std::optional<std::uint64_t> disk_bytes;  // default: the real free space
  std::vector<XmsFault> xms_faults;

  long LargestBlockKb() const { return xms_block_kb.value_or(xms_kb); }
};

// Parses a whole decimal integer (optional minus sign) into `value`, as the
// values of the list's items are written.
template <typename T>
bool ParseNumber(std::string_view text, T& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// Parses a number that must lie in min..max; `value` is left alone otherwise.
template <typename T>
bool ParseInRange(std::string_view text, T min, T max, T& value) {
  T parsed{};
  if (!ParseNumber(text, parsed) || parsed < min || parsed > max) return false;
  value = parsed;
  return true;
}

// Parses "key=value,key=value" over the defaults. On a bad list returns
// nothing and puts a message naming the bad item in *error.
std::optional<MachineProfile> ParseMachineProfile(std::string_view list, std::string* error);

}  // namespace brixo::platform
