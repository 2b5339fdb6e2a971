// The interop command line: subcommands of the editor's executable that move
// frames and palettes between the editor's files and today's image formats.
#pragma once

#include <string_view>

namespace brixo {

// Whether `word` (the first argument) names an interop subcommand: "export",
// "import" or "palette".
bool IsInteropCommand(std::string_view word);

// Runs the subcommand argv[1] with the arguments after it. Returns the exit
// status: 0 on success, 1 on a failure it has reported on stderr, 2 on a usage
// error. Never ends the process itself.
int RunInteropCommand(int argc, char** argv);

}  // namespace brixo
