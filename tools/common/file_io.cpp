#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "output_set.h"
#include "tool_error.h"

namespace vorn {
namespace {

// A FIFO's or device's buffer starts at this and doubles as data comes.
constexpr size_t first_chunk = 65536;

}  // namespace

input_file::input_file(std::string path) : path_(std::move(path)) {
  fd_ = open_retrying(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd_.get() < 0) throw file_error(path_, errno);
  struct stat info {};
  if (::fstat(fd_.get(), &info) != 0) throw file_error(path_, errno);
  if (S_ISDIR(info.st_mode)) throw file_error(path_, EISDIR);
  if (S_ISREG(info.st_mode)) size_ = static_cast<uint64_t>(info.st_size);
}

std::vector<uint8_t> input_file::read_head(size_t count) const {
  std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(count, size_.value_or(0))));
  size_t done = 0;
  while (done < head.size()) {
    const ssize_t got = ::pread(fd_.get(), head.data() + done, head.size() - done, static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw file_error(path_, errno);
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  head.resize(done);
  return head;
}

std::vector<uint8_t> input_file::read_all(uint64_t limit, std::string_view limit_name) {
  const std::string beyond = "larger than " + std::string(limit_name) + " of " + std::to_string(limit) + " bytes";
  if (size_ && *size_ > limit) {
    throw tool_error(path_ + ": " + std::to_string(*size_) + " bytes, " + beyond);
  }
  // Room for one byte past the limit is enough to tell that the input is too large. A regular
  // file gets its size and that one byte, so that its end is seen without growing the buffer.
  const size_t cap = static_cast<size_t>(std::min<uint64_t>(limit, SIZE_MAX - 1)) + 1;
  std::vector<uint8_t> bytes(size_ ? static_cast<size_t>(*size_) + 1 : std::min(first_chunk, cap));
  size_t done = 0;
  for (;;) {
    if (done == bytes.size()) {
      if (done == cap) throw tool_error(path_ + ": " + beyond);
      bytes.resize(std::min(cap, std::max(first_chunk, 2 * done)));
    }
    const ssize_t got = ::read(fd_.get(), bytes.data() + done, bytes.size() - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw file_error(path_, errno);
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

std::vector<uint8_t> read_file(const std::string& path, uint64_t limit, std::string_view limit_name) {
  return input_file(path).read_all(limit, limit_name);
}

void write_file_atomically(const std::string& path, std::span<const uint8_t> bytes) {
  output_set outputs;
  outputs.write(outputs.add_output(path), bytes);
  outputs.commit();
}

}  // namespace vorn
