// The parts of a replacement's lifetime that are the same on every system:
// taking the temporary over, handing it on, and releasing it at the end
// (Release, which differs, is in replacement.cpp and replacement_windows.cpp).
#include "fileio/replacement.h"

#include <string>
#include <utility>

namespace brixo::fileio {

Replacement::Replacement(std::string target, std::string temporary, bool existed, int fd,
                         int lock_fd)
    : target_(std::move(target)),
      temporary_(std::move(temporary)),
      existed_(existed),
      fd_(fd),
      lock_fd_(lock_fd) {}

Replacement::Replacement(Replacement&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      existed_(other.existed_),
      fd_(std::exchange(other.fd_, -1)),
      lock_fd_(std::exchange(other.lock_fd_, -1)),
      done_(std::exchange(other.done_, true)) {}

Replacement& Replacement::operator=(Replacement&& other) noexcept {
  if (this != &other) {
    Release();
    target_ = std::move(other.target_);
    temporary_ = std::move(other.temporary_);
    existed_ = other.existed_;
    fd_ = std::exchange(other.fd_, -1);
    lock_fd_ = std::exchange(other.lock_fd_, -1);
    done_ = std::exchange(other.done_, true);
  }
  return *this;
}

Replacement::~Replacement() { Release(); }

int Replacement::TakeDescriptor() { return std::exchange(fd_, -1); }

}  // namespace brixo::fileio
