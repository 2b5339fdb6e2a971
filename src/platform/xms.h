// Extended memory as the XMS driver offered it: areas allocated in kB,
// released by handle, and copied in and out at 32-bit offsets. Nothing
// outside an area is ever read or written.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>

#include "platform/machine_profile.h"

namespace brixo::platform {

// Error codes returned by XmsLastError.
namespace xms_error {
inline constexpr int kNoDriver = 1;
inline constexpr int kZeroLength = 2;
inline constexpr int kOddLength = 3;
inline constexpr int kNegativeOffset = 4;
inline constexpr int kOutOfMemory = 0xA0;
inline constexpr int kNoHandle = 0xA1;
inline constexpr int kBadHandle = 0xA2;
inline constexpr int kBadSourceHandle = 0xA3;
inline constexpr int kBadSourceOffset = 0xA4;
inline constexpr int kBadDestHandle = 0xA5;
inline constexpr int kBadDestOffset = 0xA6;
inline constexpr int kBadLength = 0xA7;
}  // namespace xms_error

class Xms {
 public:
  // Handles the driver can hand out at one time.
  static constexpr int kHandleLimit = 32;

  explicit Xms(const MachineProfile& profile);

  // (ok, largest free block kB, free handles); ok is 1 when a driver is
  // present and a 1 kB test allocation succeeds. Not counted for faults.
  void Query(int& ok, long& largest_kb, int& free_handles);

  int Allocate(long kb);  // handle, 0 on failure
  int Free(int handle);   // non-zero on success
  int Put(const void* source, int handle, std::int32_t offset, std::int32_t length);
  int Get(int handle, std::int32_t offset, void* dest, std::int32_t length);
  int LastError() const { return last_error_; }  // 0 after a success

  // Copies for the editor's undo history and recovery file, which look at
  // and put back the slots outside the driver's calls: neither counted for
  // faults nor changing LastError. false when the range is not inside the area.
  bool Peek(int handle, std::int32_t offset, void* dest, std::int32_t length) const;
  bool Poke(const void* source, int handle, std::int32_t offset, std::int32_t length);

  long calls() const { return calls_; }  // counted calls so far

 private:
  bool Counted();  // counts a call; true when it is to fail by injection
  // The error code of a copy's arguments (0 when the copy may go ahead), in
  // the driver's order of checks; the handle is the XMS side of the copy.
  int CheckCopy(int handle, std::int32_t offset, std::int32_t length, int bad_handle,
                int bad_offset) const;
  int Fail(int code);
  int Succeed(int result);

  // An area's bytes, zero when allocated. They come from the system's
  // zeroed pages, which take no memory until written, and a copy into the
  // area leaves alone every page it would not change: slots the editor
  // stores blank cost nothing until something is drawn in them.
  struct FreeBytes {
    void operator()(std::uint8_t* bytes) const { std::free(bytes); }
  };
  struct Area {
    std::unique_ptr<std::uint8_t[], FreeBytes> bytes;
    std::size_t size = 0;
  };
  // Copies `length` bytes into the area at `offset` (checked by CheckCopy).
  void Store(int handle, std::int32_t offset, const void* source, std::int32_t length);

  const MachineProfile& profile_;
  std::map<int, Area> areas_;
  long free_kb_;
  int next_handle_ = 1;
  int last_error_ = 0;
  long calls_ = 0;
  int injected_code_ = 0;
};

}  // namespace brixo::platform
