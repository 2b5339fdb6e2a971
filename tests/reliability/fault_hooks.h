// Faults the file services meet on purpose, for reliability checks of whole
// runs. Only the test build of the editor (brixo_faulty) and the tests have
// them; they are given as items of its --machine list:
//  - killwrite=N: the process is killed (SIGKILL) once N units of file work
//    are done, where each byte written is a unit and so is each finished
//    sync, close of a written file and replace. A write that crosses the
//    N-th unit writes its bytes up to it first.
//  - vanish=N: right before the N-th open (of any kind, from 1), the file
//    that the last successful find-first matched is deleted.
//  - rodir=1: the current directory behaves as on a read-only file system:
//    every open for writing, creation, deletion and replace fails (EROFS).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_faults.h"

namespace brixo::test {

// Which faults to inject; nothing set means none.
struct FaultPlan {
  std::optional<std::int64_t> kill_after_units;  // killwrite=N
  std::optional<long> vanish_open;               // vanish=N
  bool read_only_dir = false;                    // rodir=1
};

// Takes the killwrite, vanish and rodir items out of a machine list
// ("key=value,key=value") and leaves the other items in it, in order. On a
// bad value returns nothing and puts a message naming the item in *error.
std::optional<FaultPlan> TakeFaultPlan(std::string& list, std::string* error);

class FaultHooks : public platform::FileFaults {
 public:
  explicit FaultHooks(const FaultPlan& plan);

  // How many of `size` bytes a write may put on the disk before the kill.
  std::size_t WritableBytes(std::size_t size) const override;
  // Counts `written` bytes; kills the process when the N-th unit is done.
  void AfterWrite(std::size_t written) override;
  // Counts a finished sync, close of a written file or replace.
  void AfterStep() override;

  // Remembers the file the last successful find-first matched.
  void Found(const std::string& name) override { last_found_ = name; }
  // Counts an open; the N-th deletes the last file found. true when a file
  // was deleted (the caller's listing is out of date then).
  bool BeforeOpen() override;

  // Whether the directory refuses every change, as a read-only mount does.
  // Sets errno to EROFS when it does.
  bool RefuseChange() const override;

 private:
  void KillWhenDue() const;

  std::optional<std::int64_t> kill_after_;
  std::int64_t units_ = 0;
  std::optional<long> vanish_open_;
  long opens_ = 0;
  std::string last_found_;
  bool read_only_ = false;
};

}  // namespace brixo::test
