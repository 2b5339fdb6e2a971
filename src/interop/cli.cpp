#include "interop/cli.h"

namespace brixo {

bool IsInteropCommand(std::string_view word) {
  return word == "export" || word == "import" || word == "palette";
}

int RunInteropCommand(int argc, char** argv) {
  (void)argc;
  (void)argv;
  return 2;
}

}  // namespace brixo
