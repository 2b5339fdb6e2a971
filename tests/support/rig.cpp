/*
 * Runs the editor for tests in two ways: in-process on a headless host with its console caught in
 * a memory stream, or as a child process through the shell with its output caught in files. A rig
 * builds host, kit and editor in that order, each on the one before. TempDir moves the whole
 * process into a scratch directory until it is destroyed.
 */
#include "support/rig.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace brixo::test {

std::vector<platform::ScriptEvent> Script(std::string_view text) {
  std::string error;
  auto events = platform::ParseScript(text, &error);
  EXPECT_TRUE(events.has_value()) << error;
  return events.value_or(std::vector<platform::ScriptEvent>{});
}

Rig::Rig(std::string_view script, platform::MachineProfile profile) {
  out = open_memstream(&out_buffer, &out_size);
  host = std::make_unique<PressRecordingHost>(Script(script));
  kit = std::make_unique<platform::Kit>(*host, std::move(profile), out);
  ed = std::make_unique<Editor>(*kit);
}

Rig::~Rig() {
  // The editor and kit must go before the stream is closed; left to the members' own destructors
  // they would outlive it.
  ed.reset();
  kit.reset();
  std::fclose(out);
  std::free(out_buffer);
}

std::string Rig::Console() {
  // open_memstream brings out_buffer and out_size up to date only on a flush or close.
  std::fflush(out);
  return std::string(out_buffer, out_size);
}

TempDir::TempDir() {
  old_ = std::filesystem::current_path().string();
  std::string templ = (std::filesystem::temp_directory_path() / "brixo-test-XXXXXX").string();
  // mkdtemp fills in the X's in place, so templ then holds the real name.
  char* made = mkdtemp(templ.data());
  EXPECT_NE(made, nullptr);
  path_ = templ;
  std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
  std::filesystem::current_path(old_);
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Read(const std::string& name) const {
  std::ifstream in(path_ + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void TempDir::Write(const std::string& name, std::string_view bytes) const {
  std::ofstream o(path_ + "/" + name, std::ios::binary);
  o.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

namespace {
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

int RunBrixo(const std::string& dir, const std::string& args, std::string* out, std::string* err) {
  // `dir` must be absolute, because the shell opens these redirections after its cd.
  const std::string o = dir + "/.stdout", e = dir + "/.stderr";
  const std::string cmd = "cd '" + dir + "' && '" + std::string(BRIXO_BINARY) + "' " + args +
                          " </dev/null >'" + o + "' 2>'" + e + "'";
  const int rc = std::system(cmd.c_str());
  if (out) *out = Slurp(o);
  if (err) *err = Slurp(e);
  std::filesystem::remove(o);
  std::filesystem::remove(e);
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace brixo::test
