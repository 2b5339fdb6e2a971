// Program entry of the web edition: the page has mounted the folder and made
// it current, and mounted the recovery folder beside it (web/page.js); the
// editor runs over the browser host and the page is told when it has ended.
#include <memory>

#include "control/startup.h"
#include "history/recovery.h"
#include "platform/kit.h"
#include "platform/machine_profile.h"
#include "platform/web_host.h"
#include "state/editor.h"

namespace {

// Where the page keeps this origin's recovery files, apart from the folder
// the user sees; it stores them in the browser as it does the folder's.
constexpr char kRecoveryFolder[] = "/brixo-recovery";

}  // namespace

int main() {
  brixo::platform::MachineProfile profile;
  // The low-space check reads the browser's storage estimate.
  profile.disk_bytes = brixo::platform::WebFreeBytes();
  const std::unique_ptr<brixo::platform::Host> host = brixo::platform::CreateWebHost();
  brixo::platform::Kit kit(*host, std::move(profile));
  auto editor = std::make_unique<brixo::Editor>(kit);
  brixo::EnableRecovery(*editor, kRecoveryFolder, brixo::RecoveryFor::kPage);
  const int status = brixo::RunEditor(*editor);
  brixo::platform::WebProgramEnded(status);
  return status;
}
