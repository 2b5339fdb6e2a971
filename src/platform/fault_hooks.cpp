/*
 * Turns three settings of the machine profile into disk faults: a kill once a number of units is
 * used up, a file deleted just before a chosen open, and changes refused as on a read-only disk. A
 * written byte is one unit, and so is a finished step.
 */
#include "platform/fault_hooks.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

namespace brixo::platform {

FaultHooks::FaultHooks(const MachineProfile& profile)
    : kill_after_(profile.kill_after_units),
      vanish_open_(profile.vanish_open),
      read_only_(profile.read_only_dir) {}

std::size_t FaultHooks::WritableBytes(std::size_t size) const {
  if (!kill_after_) return size;
  // With a limit of 10 and 7 units used, an 8-byte write is cut to 3.
  const std::int64_t left = std::max<std::int64_t>(*kill_after_ - units_, 0);
  return static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(size)));
}

void FaultHooks::AfterWrite(std::size_t written) {
  if (!kill_after_) return;
  units_ += static_cast<std::int64_t>(written);
  KillWhenDue();
}

void FaultHooks::AfterStep() {
  if (!kill_after_) return;
  ++units_;
  KillWhenDue();
}

void FaultHooks::KillWhenDue() const {
  if (kill_after_ && units_ >= *kill_after_) std::raise(SIGKILL);
}

bool FaultHooks::BeforeOpen() {
  ++opens_;
  if (!vanish_open_ || opens_ != *vanish_open_ || last_found_.empty()) return false;
  return ::unlink(last_found_.c_str()) == 0;
}

bool FaultHooks::RefuseChange() const {
  if (read_only_) errno = EROFS;
  return read_only_;
}

}  // namespace brixo::platform
