// Extended memory: areas in ordinary memory with the XMS driver's results.
#include "platform/xms.h"

#include <algorithm>
#include <cstring>

namespace brixo::platform {

namespace {

// The size of the system's memory pages on every platform the editor runs
// on; a smaller page than the real one only makes the comparison finer.
constexpr std::size_t kPageBytes = 4096;

}  // namespace

// The profile is held by reference and must outlive this object; its xms_kb is copied once, as the
// starting free amount.
Xms::Xms(const MachineProfile& profile) : profile_(profile), free_kb_(profile.xms_kb) {}

// Although not counted, a query overwrites the last error, and clears it on success.
void Xms::Query(int& ok, long& largest_kb, int& free_handles) {
  free_handles = kHandleLimit - static_cast<int>(areas_.size());
  if (!profile_.xms_driver) {
    ok = 0;
    largest_kb = 0;
    free_handles = 0;
    Fail(xms_error::kNoDriver);
    return;
  }
  // A block size named by the profile is only reported here; Allocate checks free_kb_ alone.
  largest_kb = profile_.xms_block_kb.value_or(free_kb_);
  // The test allocation of 1 kB is made and released at once, so only
  // whether it would succeed matters.
  if (free_kb_ < 1) {
    ok = 0;
    Fail(xms_error::kOutOfMemory);
  } else if (free_handles < 1) {
    ok = 0;
    Fail(xms_error::kNoHandle);
  } else {
    ok = 1;
    Succeed(1);
  }
}

int Xms::Allocate(long kb) {
  if (Counted()) return Fail(injected_code_);
  if (!profile_.xms_driver) return Fail(xms_error::kNoDriver);
  if (kb < 0 || kb > free_kb_) return Fail(xms_error::kOutOfMemory);
  if (static_cast<int>(areas_.size()) >= kHandleLimit) return Fail(xms_error::kNoHandle);
  const auto size = static_cast<std::size_t>(kb) * 1024;
  std::unique_ptr<std::uint8_t[], FreeBytes> bytes(
      static_cast<std::uint8_t*>(std::calloc(std::max<std::size_t>(size, 1), 1)));
  if (bytes == nullptr) return Fail(xms_error::kOutOfMemory);
  const int handle = next_handle_++;
  areas_[handle] = Area{std::move(bytes), size};
  free_kb_ -= kb;
  return Succeed(handle);
}

int Xms::Free(int handle) {
  if (Counted()) return Fail(injected_code_);
  if (!profile_.xms_driver) return Fail(xms_error::kNoDriver);
  const auto area = areas_.find(handle);
  if (area == areas_.end()) return Fail(xms_error::kBadHandle);
  free_kb_ += static_cast<long>(area->second.size / 1024);
  areas_.erase(area);
  return Succeed(1);
}

int Xms::CheckCopy(int handle, std::int32_t offset, std::int32_t length, int bad_handle,
                   int bad_offset) const {
  if (!profile_.xms_driver) return xms_error::kNoDriver;
  if (length == 0) return xms_error::kZeroLength;
  if (length % 2 != 0) return xms_error::kOddLength;
  if (offset < 0) return xms_error::kNegativeOffset;
  const auto area = areas_.find(handle);
  if (area == areas_.end()) return bad_handle;
  const auto size = static_cast<std::int64_t>(area->second.size);
  if (offset >= size) return bad_offset;
  // A negative even length is a huge unsigned count for the driver.
  if (length < 0 || static_cast<std::int64_t>(offset) + length > size) return xms_error::kBadLength;
  return 0;
}

int Xms::Put(const void* source, int handle, std::int32_t offset, std::int32_t length) {
  if (Counted()) return Fail(injected_code_);
  const int code =
      CheckCopy(handle, offset, length, xms_error::kBadDestHandle, xms_error::kBadDestOffset);
  if (code != 0) return Fail(code);
  Store(handle, offset, source, length);
  return Succeed(1);
}

int Xms::Get(int handle, std::int32_t offset, void* dest, std::int32_t length) {
  if (Counted()) return Fail(injected_code_);
  const int code =
      CheckCopy(handle, offset, length, xms_error::kBadSourceHandle, xms_error::kBadSourceOffset);
  if (code != 0) return Fail(code);
  std::memcpy(dest, areas_[handle].bytes.get() + offset, static_cast<std::size_t>(length));
  return Succeed(1);
}

bool Xms::Peek(int handle, std::int32_t offset, void* dest, std::int32_t length) const {
  if (CheckCopy(handle, offset, length, 1, 1) != 0) return false;
  std::memcpy(dest, areas_.at(handle).bytes.get() + offset, static_cast<std::size_t>(length));
  return true;
}

bool Xms::Poke(const void* source, int handle, std::int32_t offset, std::int32_t length) {
  if (CheckCopy(handle, offset, length, 1, 1) != 0) return false;
  Store(handle, offset, source, length);
  return true;
}

void Xms::Store(int handle, std::int32_t offset, const void* source, std::int32_t length) {
  std::uint8_t* to = areas_.at(handle).bytes.get() + offset;
  const auto* from = static_cast<const std::uint8_t*>(source);
  auto left = static_cast<std::size_t>(length);
  while (left > 0) {
    // Up to the end of the page that `to` lies in; reading a page never
    // written maps the system's shared zero page, which costs nothing.
    const std::size_t run =
        std::min(left, kPageBytes - reinterpret_cast<std::uintptr_t>(to) % kPageBytes);
    if (std::memcmp(to, from, run) != 0) std::memcpy(to, from, run);
    to += run;
    from += run;
    left -= run;
  }
}

// Numbers the calls of Allocate, Free, Put and Get together from 1: a fault with call 3 hits the
// third of them, whichever it is.
bool Xms::Counted() {
  ++calls_;
  for (const XmsFault& fault : profile_.xms_faults) {
    if (fault.call == calls_) {
      injected_code_ = fault.code;
      return true;
    }
  }
  return false;
}

// Returns 0 so that a caller can record the code and report failure in one statement.
int Xms::Fail(int code) {
  last_error_ = code;
  return 0;
}

int Xms::Succeed(int result) {
  last_error_ = 0;
  return result;
}

}  // namespace brixo::platform
