// The points of the file services where a test build can make the disk
// fail on purpose. This base lets every operation through unchanged; the
// editor itself never installs anything else.
#pragma once

#include <cstddef>
#include <string>

namespace brixo::platform {

class FileFaults {
 public:
  virtual ~FileFaults() = default;

  // How many of `size` bytes a write may put on the disk.
  virtual std::size_t WritableBytes(std::size_t size) const { return size; }
  // After `written` bytes of a write have reached the file.
  virtual void AfterWrite(std::size_t /*written*/) {}
  // After a finished sync, the close of a written file, or a replace.
  virtual void AfterStep() {}
  // The file the last successful find-first matched.
  virtual void Found(const std::string& /*name*/) {}
  // Before every open; true when it removed a file (a listing is stale then).
  virtual bool BeforeOpen() { return false; }
  // Whether the directory refuses every change; sets errno when it does.
  virtual bool RefuseChange() const { return false; }
};

}  // namespace brixo::platform
