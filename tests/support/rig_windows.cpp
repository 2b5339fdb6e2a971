// The test rig on Windows: the console goes to a temporary file read back
// (no open_memstream), temporary folders get random names, and the program
// runs through the command interpreter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "support/rig.h"

namespace brixo::test {

std::vector<platform::ScriptEvent> Script(std::string_view text) {
  std::string error;
  auto events = platform::ParseScript(text, &error);
  EXPECT_TRUE(events.has_value()) << error;
  return events.value_or(std::vector<platform::ScriptEvent>{});
}

namespace {

// A console file of its own in the temporary folder, removed when closed.
// (The C runtime's tmpfile makes its names in the drive's root, and
// parallel test programs take the same names.)
std::FILE* ConsoleFile() {
  std::random_device device;
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("brixo-console-" + std::to_string(device()) + ".txt");
    // x: only a new file; D: deleted once closed.
    if (std::FILE* file = ::_wfopen(path.c_str(), L"w+bxD")) return file;
  }
  ADD_FAILURE() << "no console file";
  return nullptr;
}

}  // namespace

Rig::Rig(std::string_view script, platform::MachineProfile profile) {
  out = ConsoleFile();
  host = std::make_unique<PressRecordingHost>(Script(script));
  kit = std::make_unique<platform::Kit>(*host, std::move(profile), out);
  ed = std::make_unique<Editor>(*kit);
}

Rig::~Rig() {
  ed.reset();
  kit.reset();
  std::fclose(out);
}

std::string Rig::Console() {
  std::fflush(out);
  const long end = std::ftell(out);
  std::string text(static_cast<std::size_t>(end > 0 ? end : 0), '\0');
  std::rewind(out);
  const std::size_t got = std::fread(text.data(), 1, text.size(), out);
  text.resize(got);
  std::fseek(out, 0, SEEK_END);
  return text;
}

TempDir::TempDir() {
  old_ = std::filesystem::current_path().string();
  std::random_device device;
  std::error_code ec;
  for (int attempt = 0; attempt < 8 && path_.empty(); ++attempt) {
    const std::filesystem::path candidate =
        std::filesystem::temp_directory_path() / ("brixo-test-" + std::to_string(device()));
    if (std::filesystem::create_directory(candidate, ec)) path_ = candidate.string();
  }
  EXPECT_FALSE(path_.empty());
  std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
  std::filesystem::current_path(old_);
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

namespace {
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

std::string TempDir::Read(const std::string& name) const { return Slurp(path_ + "/" + name); }

void TempDir::Write(const std::string& name, std::string_view bytes) const {
  std::ofstream o(path_ + "/" + name, std::ios::binary);
  o.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int RunBrixo(const std::string& dir, const std::string& args, std::string* out, std::string* err) {
  const std::string o = dir + "\\.stdout", e = dir + "\\.stderr";
  // cmd.exe takes the whole line in one more pair of quotes.
  const std::string cmd = "\"cd /d \"" + dir + "\" && \"" + std::string(BRIXO_BINARY) + "\" " +
                          args + " <NUL >\"" + o + "\" 2>\"" + e + "\"\"";
  const int rc = std::system(cmd.c_str());
  if (out) *out = Slurp(o);
  if (err) *err = Slurp(e);
  std::error_code ec;
  std::filesystem::remove(o, ec);
  std::filesystem::remove(e, ec);
  return rc;
}

}  // namespace brixo::test
