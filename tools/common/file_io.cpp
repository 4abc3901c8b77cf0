#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tool_error.h"

namespace vorn {
namespace {

class unique_fd {
 public:
  explicit unique_fd(int fd) : fd_(fd) {}
  unique_fd(const unique_fd&) = delete;
  unique_fd& operator=(const unique_fd&) = delete;
  ~unique_fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, so that a failing close can be reported.
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

[[noreturn]] void fail(const std::string& path, int error) {
  throw tool_error(path + ": " + std::strerror(error));
}

[[noreturn]] void discard_and_fail(const std::string& temporary, const std::string& path, int error) {
  ::unlink(temporary.c_str());
  fail(path, error);
}

}  // namespace

std::vector<uint8_t> read_file(const std::string& path, uint64_t limit) {
  unique_fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) fail(path, errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) fail(path, errno);
  if (S_ISDIR(info.st_mode)) fail(path, EISDIR);
  const auto too_large = [&] {
    throw tool_error(path + ": larger than the limit of " + std::to_string(limit) + " bytes");
  };
  if (S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) > limit) too_large();

  // Sized from the file when it has a size; grown for pipes and the like, up to one byte past the
  // limit, which is enough to tell that the input is too large.
  const size_t cap = static_cast<size_t>(std::min<uint64_t>(limit, SIZE_MAX - 1)) + 1;
  std::vector<uint8_t> bytes(S_ISREG(info.st_mode) ? static_cast<size_t>(info.st_size) : 0);
  size_t done = 0;
  for (;;) {
    if (done == bytes.size()) bytes.resize(std::min(cap, std::max<size_t>(65536, 2 * done)));
    if (done == cap) too_large();
    const ssize_t got = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      fail(path, errno);
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

void write_file_atomically(const std::string& path, std::span<const uint8_t> bytes) {
  // A name of our own rather than mkstemp: open() applies the umask to 0666 as for any new file.
  std::string temporary;
  int raw_fd = -1;
  for (unsigned attempt = 0; raw_fd < 0; ++attempt) {
    temporary = path + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(attempt);
    raw_fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (raw_fd < 0 && (errno != EEXIST || attempt == 100)) fail(path, errno);
  }
  unique_fd fd(raw_fd);

  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      discard_and_fail(temporary, path, errno);
    }
    done += static_cast<size_t>(put);
  }
  if (fd.close() != 0) discard_and_fail(temporary, path, errno);
  if (std::rename(temporary.c_str(), path.c_str()) != 0) discard_and_fail(temporary, path, errno);
}

}  // namespace vorn
