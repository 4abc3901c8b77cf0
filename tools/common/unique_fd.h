// An owned file descriptor, closed when the object goes, and opening one.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <utility>

namespace vorn {

class unique_fd {
 public:
  explicit unique_fd(int fd = -1) : fd_(fd) {}
  unique_fd(unique_fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  unique_fd& operator=(unique_fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~unique_fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, so that a failing close can be reported; 0 or -1 with errno set.
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// open(2) of PATH, again as long as a signal interrupts it (a FIFO's open waits for the other
// end); no descriptor, with errno set, on failure.
inline unique_fd open_retrying(const char* path, int flags) {
  int fd;
  while ((fd = ::open(path, flags)) < 0 && errno == EINTR) {
  }
  return unique_fd(fd);
}

}  // namespace vorn
