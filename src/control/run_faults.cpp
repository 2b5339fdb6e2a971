/*
 * Leaves the list untouched; the null pointer inside the optional means success.
 */
#include "control/run_faults.h"

namespace brixo {

std::optional<std::unique_ptr<platform::FileFaults>> TakeFileFaults(std::string&, std::string*) {
  return std::unique_ptr<platform::FileFaults>{};
}

}  // namespace brixo
