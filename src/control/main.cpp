// Program entry: the command line, the choice of host (window or scripted
// headless run), and the editor's run.
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "control/open_place.h"
#include "control/run_faults.h"
#include "control/startup.h"
#include "fileio/places.h"
#include "history/recovery.h"
#include "interop/cli.h"
#include "interop/named_files.h"
#include "platform/dos_calls.h"
#include "platform/headless_host.h"
#include "platform/kit.h"
#include "platform/machine_profile.h"
#include "platform/sdl_host.h"
#include "state/editor.h"

namespace {

// Also the status for a bad machine list, an unreadable or malformed script, and a place that
// cannot be opened.
constexpr int kUsageError = 2;
// Kept apart from kUsageError so that a caller can tell a missing display from a wrong command
// line.
constexpr int kNoDisplay = 1;

constexpr std::string_view kUsage =
    "Usage: brixo [--scale N] [--machine LIST] [FOLDER | FOLDER/N.PAC]\n"
    "       brixo --headless --script FILE [--machine LIST] [--recover DIR]\n"
    "             [FOLDER | FOLDER/N.PAC]\n"
    "       brixo --help | --version\n"
    "       brixo export SOURCE ...    frames and palettes as PNG, GIF, sprite sheets\n"
    "       brixo import IMAGE ...     PNG, GIF and sprite sheets as frames\n"
    "       brixo palette SOURCE ...   palettes between formats, and into packs\n"
    "       (each subcommand has its own --help)\n"
    "\n"
    "The editor works in the current directory, or in FOLDER; with FOLDER/N.PAC it\n"
    "starts on that pack instead of the lowest-numbered one. FOLDER/NAME.FME loads\n"
    "that frame into slot 1, FOLDER/NAME.PAL that palette, as the editor's own\n"
    "commands do. 'man brixo' tells the rest.\n"
    "\n"
    "Options:\n"
    "  --headless       run without a window, taking input from the script\n"
    "  --script FILE    the events of a headless run, one per line\n"
    "  --machine LIST   the emulated machine, key=value pairs separated by commas\n"
    "                   (card, cpu, vram, xmsdriver, xms, xmsblock, buttons,\n"
    "                   mousetype, mousever, disk, xmsfail=N:CODE)\n"
    "  --recover DIR    keep the recovery file of unsaved work in DIR; a headless\n"
    "                   run uses recovery only then, and restores without asking\n"
    "  --scale N        window scale factor (default, and at most: the largest\n"
    "                   that fits the screen)\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n";

// What the command line asked for.
struct Options {
  bool help = false;
  bool version = false;
  bool headless = false;
  // Once ParseArguments succeeds without help or version, this is set exactly when headless is, so
  // Run may dereference it after testing headless alone.
  std::optional<std::string> script;
  std::string machine;
  std::optional<std::string> recover;
  // 0 means no --scale was given; the parser refuses values below 1, so it cannot come from the
  // user.
  int scale = 0;
  std::optional<std::string> place;  // FOLDER or FOLDER/N.PAC
};

// Returns the status so that a caller can report and leave in one statement.
int UsageError(const std::string& message) {
  std::fprintf(stderr, "brixo: %s\nTry 'brixo --help' for more information.\n", message.c_str());
  return kUsageError;
}

// Parses the arguments into *options; returns an exit status on an error.
std::optional<int> ParseArguments(const std::vector<std::string>& args, Options* options) {
  // No value means the arguments were accepted, help and version included, so the caller must look
  // at those two flags next. Parsing stops at the first error, and an option given twice keeps its
  // last value.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string name = arg;
    std::optional<std::string> value;
    // Splits at the first '=', so --machine=vram=N gives the value "vram=N". Arguments without the
    // leading "--" stay whole, which lets a folder name contain '='.
    if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    const bool takes_value =
        name == "--script" || name == "--machine" || name == "--scale" || name == "--recover";
    // The next argument is taken whatever it looks like: "--script --headless" names a script file
    // called "--headless". The extra ++i keeps the loop from reading the value again as an
    // argument.
    if (takes_value && !value) {
      if (i + 1 >= args.size()) return UsageError("option '" + name + "' needs a value");
      value = args[++i];
    }
    if (!takes_value && value) return UsageError("option '" + name + "' takes no value");
    if (name == "--help" || name == "-h") {
      options->help = true;
    } else if (name == "--version") {
      options->version = true;
    } else if (name == "--headless") {
      options->headless = true;
    } else if (name == "--script") {
      options->script = *value;
    } else if (name == "--machine") {
      options->machine = *value;
    } else if (name == "--recover") {
      options->recover = *value;
    } else if (name == "--scale") {
      int scale = 0;
      const char* end = value->data() + value->size();
      const auto [ptr, ec] = std::from_chars(value->data(), end, scale);
      // The ptr test refuses trailing text such as "2x"; ec catches an empty value, a non-number
      // and one too large for int.
      if (ec != std::errc{} || ptr != end || scale < 1) {
        return UsageError("--scale needs a whole number of at least 1, not '" + *value + "'");
      }
      // A second place fails the `!options->place` test and is reported as unknown. A folder whose
      // name starts with '-' has to be written as "./-name".
      options->scale = scale;
    } else if (!arg.starts_with("-") && !options->place) {
      options->place = arg;
    } else {
      return UsageError("unknown argument '" + arg + "'");
    }
  }
  // Comes before the pairing checks, so "--headless --help" still shows the help.
  if (options->help || options->version) return std::nullopt;
  if (options->headless && !options->script) return UsageError("--headless needs --script FILE");
  if (!options->headless && options->script) return UsageError("--script needs --headless");
  return std::nullopt;
}

// The script's events, or an exit status after reporting why there are none.
std::optional<std::vector<brixo::platform::ScriptEvent>> LoadScript(const std::string& path,
                                                                    int* status) {
  std::error_code ec;
  const std::filesystem::path file = brixo::fileio::PathOf(path);
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  if (in && !std::filesystem::is_directory(file, ec)) text << in.rdbuf();
  if (!in || std::filesystem::is_directory(file, ec)) {
    std::fprintf(stderr, "brixo: cannot read the script '%s'\n", path.c_str());
    *status = kUsageError;
    return std::nullopt;
  }
  std::string error;
  auto events = brixo::platform::ParseScript(text.str(), &error);
  if (!events) {
    std::fprintf(stderr, "brixo: %s: %s\n", path.c_str(), error.c_str());
    *status = kUsageError;
  }
  return events;
}

// The file that `place` names once EnterOpenPlace has entered its folder
// (giving `pack`): a pack, a frame file, a palette, or none for a folder.
brixo::OpenedFile OpenedFileOf(const std::string& place, int pack) {
  brixo::OpenedFile opened;
  opened.pack = pack;
  std::error_code ec;
  const std::filesystem::path path = brixo::fileio::PathOf(place);
  if (pack != 0 || std::filesystem::is_directory(path, ec)) return opened;
  const std::string extension = brixo::interop::ExtensionOf(brixo::fileio::TextOf(path.filename()));
  if (extension == "FME") opened.frame = brixo::fileio::TextOf(path.stem());
  if (extension == "PAL") opened.palette = brixo::fileio::TextOf(path.stem());
  return opened;
}

int Run(const std::vector<std::string>& args) {
  Options options;
  if (const auto status = ParseArguments(args, &options)) return *status;
  if (options.help) {
    std::fputs(std::string(kUsage).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts("brixo " BRIXO_VERSION);
    return 0;
  }

  std::string error;
  // Fault items (the test build's only) come out of the list first.
  auto faults = brixo::TakeFileFaults(options.machine, &error);
  auto profile =
      faults ? brixo::platform::ParseMachineProfile(options.machine, &error) : std::nullopt;
  if (!profile) {
    std::fprintf(stderr, "brixo: --machine: %s\n", error.c_str());
    return kUsageError;
  }

  // The script is read from where the command was given, before the editor
  // enters the folder it was asked to open.
  std::optional<std::vector<brixo::platform::ScriptEvent>> events;
  if (options.headless) {
    int status = 0;
    events = LoadScript(*options.script, &status);
    if (!events) return status;
  }
  // --recover's folder, too, is named from where the command was given.
  std::string recover_dir;
  if (options.recover) {
    recover_dir = brixo::fileio::TextOf(
        std::filesystem::absolute(brixo::fileio::PathOf(*options.recover)).lexically_normal());
  }
  brixo::OpenedFile opened;
  if (options.place) {
    const std::optional<int> pack = brixo::EnterOpenPlace(*options.place, &error);
    if (!pack) {
      std::fprintf(stderr, "brixo: %s\n", error.c_str());
      return kUsageError;
    }
    opened = OpenedFileOf(*options.place, *pack);
  }

  std::unique_ptr<brixo::platform::Host> host;
  if (events) {
    host = std::make_unique<brixo::platform::HeadlessHost>(std::move(*events));
  } else {
    brixo::platform::WindowOptions window;
    window.scale = options.scale;
    host = brixo::platform::CreateSdlHost(window, &error);
    if (!host) {
      const std::string why = error.empty() ? "" : " (" + error + ")";
      std::fprintf(stderr,
                   "brixo: no display available%s; use --headless --script FILE to run "
                   "without a window\n",
                   why.c_str());
      return kNoDisplay;
    }
  }
  brixo::platform::Kit kit(*host, std::move(*profile));
  if (*faults) kit.dos().InstallFaults(**faults);
  auto editor = std::make_unique<brixo::Editor>(kit);
  // Headless runs keep no recovery file unless told where; a window asks
  // before it restores one and writes it without holding up input.
  if (options.recover) {
    brixo::EnableRecovery(
        *editor, recover_dir,
        options.headless ? brixo::RecoveryFor::kScript : brixo::RecoveryFor::kWindow);
  } else if (!options.headless) {
    brixo::EnableRecovery(*editor, brixo::DefaultRecoveryFolder(), brixo::RecoveryFor::kWindow);
  }
  return brixo::RunEditor(*editor, opened);
}

// The standard streams as the program expects them, whatever its parent
// left: a descriptor 0, 1 or 2 that is closed is opened on /dev/null, so
// that no file the program opens later (a display connection, a pack) takes
// its number and receives console text. A pipe without a reader does not
// end the program: SIGPIPE is ignored, the write fails, and the console
// stops writing while the editor goes on.
void SetUpStandardStreams() {
#ifndef _WIN32
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  SetUpStandardStreams();
  brixo::platform::calls::UseBinaryStandardStreams();
  std::vector<std::string> args = brixo::platform::calls::ProgramArguments(argc, argv);
  // export, import and palette are tools beside the editor, not editor runs.
  if (args.size() >= 2 && brixo::IsInteropCommand(args[1])) {
    std::vector<char*> pointers;
    for (std::string& arg : args) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    return brixo::RunInteropCommand(argc, pointers.data());
  }
  try {
    return Run(std::vector<std::string>(args.begin() + 1, args.end()));
  } catch (const brixo::platform::ProgramExit& exit) {
    return exit.status;
  }
}
