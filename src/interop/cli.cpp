/*
 * Recognises the interop subcommands and hands the arguments after the name to the matching
 * runner, whose exit status it returns.
 */
#include "interop/cli.h"

#include <cstdio>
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
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "export") return interop::RunExport(args);
  if (command == "import") return interop::RunImport(args);
  // The check at the top let through three names, so what remains here is palette; a new
  // subcommand needs its own branch.
  return interop::RunPalette(args);
}

}  // namespace brixo
