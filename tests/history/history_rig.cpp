/*
 * Builds a known working folder, runs the editor on a script inside it as a child process, and
 * reads the resulting packs back for comparison. A caller fills the folder before the run and
 * collects the packs after it.
 */
#include "history/history_rig.h"

#include <filesystem>

#include "reliability/fixtures.h"

namespace brixo::test {

void FillWorkingFolder(const std::string& dir) {
  WriteFile(dir + "/1.PAC",
            PackBytes("FIRST PACK",
                      {{1, StripedFrame(10)}, {2, OneCell(30, 30, 7)}, {3, StripedFrame(60)}},
                      TestPalette(1)));
  WriteFile(dir + "/2.PAC", PackBytes("SECOND PACK", {{1, OneCell(5, 5, 9)}, {4, StripedFrame(40)}},
                                      TestPalette(2)));
  const std::vector<std::uint8_t> pal = TestPalette(5);
  // Building the string from a range keeps zero bytes, which would end a C string early.
  WriteFile(dir + "/COLOURS.PAL", std::string(pal.begin(), pal.end()));
  WriteFile(dir + "/SPRITE.FME", OnePixelFme(12));
}

ChildResult RunScript(const std::string& dir, const std::string& script_path,
                      const std::string& script, const std::vector<std::string>& extra) {
  WriteFile(script_path, script);
  ChildOptions options;
  options.dir = dir;
  options.args = {"--headless", "--script", script_path, "--machine", "disk=10000000000"};
  options.args.insert(options.args.end(), extra.begin(), extra.end());
  return RunChild(options);
}

std::map<std::string, std::string> Packs(const std::string& dir) {
  std::map<std::string, std::string> packs;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // The match is case sensitive and wants at least one character before the extension.
    if (name.size() > 4 && name.substr(name.size() - 4) == ".PAC") {
      packs[name] = ReadFile(entry.path().string());
    }
  }
  return packs;
}

}  // namespace brixo::test
