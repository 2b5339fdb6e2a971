// The emulated machine's answers to the start-up checks, and the XMS calls
// that fail. Defaults describe a machine that passes every check.
#pragma once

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

// Parses "key=value,key=value" over the defaults. On a bad list returns
// nothing and puts a message naming the bad item in *error.
std::optional<MachineProfile> ParseMachineProfile(std::string_view list, std::string* error);

}  // namespace brixo::platform
