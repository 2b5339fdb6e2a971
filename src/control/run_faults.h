// The file faults a run of the editor meets. The editor has none: its
// --machine list holds no fault items. The reliability tests' build of the
// editor (brixo_faulty) links its own definition in place of run_faults.cpp,
// which takes its fault items out of the list.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/file_faults.h"

namespace brixo {

// Takes the fault items out of `machine_list`, leaving the others in order.
// A null pointer when there are no faults to install; nothing, with *error
// naming the item, when an item is bad.
std::optional<std::unique_ptr<platform::FileFaults>> TakeFileFaults(std::string& machine_list,
                                                                    std::string* error);

}  // namespace brixo
