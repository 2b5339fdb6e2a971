// The test build's file faults: the killwrite, vanish and rodir items of the
// --machine list (reliability/fault_hooks.h).
#include "control/run_faults.h"

#include "reliability/fault_hooks.h"

namespace brixo {

std::optional<std::unique_ptr<platform::FileFaults>> TakeFileFaults(std::string& machine_list,
                                                                    std::string* error) {
  const std::optional<test::FaultPlan> plan = test::TakeFaultPlan(machine_list, error);
  if (!plan) return std::nullopt;
  return std::make_unique<test::FaultHooks>(*plan);
}

}  // namespace brixo
