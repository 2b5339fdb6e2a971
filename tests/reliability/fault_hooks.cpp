/*
 * Turns the fault items of a machine list into a plan and acts on it while files are in use. The
 * parser hands the other items back to the caller, and the hooks then count bytes, finished steps
 * and opens as the file services report them. WritableBytes has to be asked before a write and
 * AfterWrite told after it, since the kill comes from the second call.
 */
#include "reliability/fault_hooks.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <limits>
#include <string_view>

#include "platform/machine_profile.h"

namespace brixo::test {
namespace {

using platform::ParseInRange;

// Applies one item if its key is a fault's: nullopt when the key is not
// one, else the reason the value is bad ("" when it is good).
std::optional<std::string> ApplyFault(std::string_view key, std::string_view value,
                                      FaultPlan& plan) {
  const std::string bad = "bad value \"" + std::string(value) + "\" for " + std::string(key);
  if (key == "killwrite") {
    std::int64_t units = 0;
    if (!ParseInRange(value, std::int64_t{0}, std::numeric_limits<std::int64_t>::max(), units)) {
      return bad + " (a count from 0)";
    }
    plan.kill_after_units = units;
    return "";
  }
  if (key == "vanish") {
    long open = 0;
    if (!ParseInRange(value, 1L, std::numeric_limits<long>::max(), open)) {
      return bad + " (an open number from 1)";
    }
    plan.vanish_open = open;
    return "";
  }
  if (key == "rodir") {
    int read_only = 0;
    if (!ParseInRange(value, 0, 1, read_only)) return bad + " (0 or 1)";
    plan.read_only_dir = read_only == 1;
    return "";
  }
  return std::nullopt;
}

}  // namespace

std::optional<FaultPlan> TakeFaultPlan(std::string& list, std::string* error) {
  FaultPlan plan;
  std::string rest;
  bool kept = false;  // an item is in `rest`, so the next needs a comma
  std::size_t start = 0;
  // The comma position is capped at the list's size, so the last item moves start to size + 1 and
  // ends the loop. A trailing comma yields one empty item, which is kept.
  while (!list.empty() && start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string_view item = std::string_view(list).substr(start, comma - start);
    const std::size_t equals = item.find('=');
    const std::optional<std::string> reason =
        equals == std::string_view::npos
            ? std::nullopt
            : ApplyFault(item.substr(0, equals), item.substr(equals + 1), plan);
    if (reason && !reason->empty()) {
      if (error != nullptr)
        *error = "machine profile item \"" + std::string(item) + "\": " + *reason;
      return std::nullopt;
    }
    if (!reason) {
      rest += (kept ? "," : "") + std::string(item);
      kept = true;
    }
    start = comma + 1;
  }
  // The caller's list changes here alone, once the whole of it has parsed, so a bad value leaves
  // it as it was.
  list = rest;
  return plan;
}

FaultHooks::FaultHooks(const FaultPlan& plan)
    : kill_after_(plan.kill_after_units),
      vanish_open_(plan.vanish_open),
      read_only_(plan.read_only_dir) {}

std::size_t FaultHooks::WritableBytes(std::size_t size) const {
  if (!kill_after_) return size;
  // With killwrite=2 and a first write of 3 bytes, 2 are allowed; AfterWrite(2) then reaches the
  // limit and kills.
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
  // The count passes N once, so at most one open is hit. When no file has been found by then,
  // nothing is deleted.
  if (!vanish_open_ || opens_ != *vanish_open_ || last_found_.empty()) return false;
  return ::unlink(last_found_.c_str()) == 0;
}

bool FaultHooks::RefuseChange() const {
  if (read_only_) errno = EROFS;
  return read_only_;
}

}  // namespace brixo::test
