// A fresh editor for a test: scripted input and a captured console.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/headless_host.h"
#include "platform/kit.h"
#include "state/editor.h"

namespace brixo::test {

class Rig {
 public:
  // `script` uses the headless script syntax. The display starts in text
  // mode; a test sets the mode and builds the tables it needs.
  explicit Rig(std::string_view script = "", platform::MachineProfile profile = {});
  ~Rig();

  std::string Console();  // everything printed so far

  std::FILE* out = nullptr;
  char* out_buffer = nullptr;
  std::size_t out_size = 0;
  std::unique_ptr<platform::HeadlessHost> host;
  std::unique_ptr<platform::Kit> kit;
  std::unique_ptr<Editor> ed;
};

// The script parsed, or a test failure.
std::vector<platform::ScriptEvent> Script(std::string_view text);

// A temporary directory made the current one for the test's lifetime.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string Read(const std::string& name) const;  // whole file, "" if missing
  void Write(const std::string& name, std::string_view bytes) const;

 private:
  std::string path_;
  std::string old_;
};

// Runs build/brixo with arguments in `dir`; returns the exit status and
// fills stdout and stderr.
int RunBrixo(const std::string& dir, const std::string& args, std::string* out, std::string* err);

}  // namespace brixo::test
