#include "interop/cli.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "interop/commands.h"
#include "interop/options.h"

namespace brixo {

bool IsInteropCommand(std::string_view word) {
  return word == "export" || word == "import" || word == "palette";
}

int RunInteropCommand(int argc, char** argv) {
  if (argc < 2 || !IsInteropCommand(argv[1])) {
    std::fputs("brixo: the subcommands are export, import and palette\n", stderr);
    return interop::kExitUsage;
  }
  const std::string_view command = argv[1];
  // The inputs are bounded by what their formats hold, so this is rare; it
  // still ends in a message and a failure, never an abort. Nothing has been
  // written: every output is written only once all of it is in memory.
  try {
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "export") return interop::RunExport(args);
    if (command == "import") return interop::RunImport(args);
    return interop::RunPalette(args);
  } catch (const std::bad_alloc&) {
    const std::string line =
        "brixo " + std::string(command) + ": out of memory; nothing was written\n";
    std::fputs(line.c_str(), stderr);
    return interop::kExitFailure;
  }
}

}  // namespace brixo
