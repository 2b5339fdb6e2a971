// The web edition's recovery locks: the browser's Web Locks, one per
// recovery file, asked for without waiting and held until the tab goes
// (closed, reloaded or crashed), when the browser releases it. Two tabs of
// the page so never take the same file.
#include <emscripten.h>

#include "history/recovery_lock.h"

// 1 when this tab now holds the lock `name`, 0 when a live tab holds it, -1
// when the browser has no Web Locks.
// clang-format off
EM_ASYNC_JS(int, brixo_page_take_lock, (const char* name), {
  return await Module.brixoPage.takeLock(UTF8ToString(name));
});
EM_JS(void, brixo_page_release_lock, (const char* name), {
  Module.brixoPage.releaseLock(UTF8ToString(name));
});
// clang-format on

namespace brixo {

namespace {

// No descriptor: the browser holds the lock for the tab.
constexpr int kNoDescriptor = -1;

}  // namespace

RecoveryLock::~RecoveryLock() { brixo_page_release_lock(path.c_str()); }

LockAttempt TryRecoveryLock(const std::string& path) {
  const int taken = brixo_page_take_lock(path.c_str());
  if (taken < 0) return {LockOutcome::kRefused, nullptr, "this browser has no Web Locks"};
  if (taken == 0) return {LockOutcome::kHeld, nullptr, {}};
  return {LockOutcome::kTaken, std::make_shared<RecoveryLock>(kNoDescriptor, path), {}};
}

}  // namespace brixo
