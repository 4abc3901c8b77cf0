// Whole-file reads and writes for the host tools.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "memory_map.h"
#include "unique_fd.h"

namespace vorn {

// A limit on an input's size, and its name for the message that refuses a larger input.
struct input_limit {
  uint64_t bytes;
  const char* name;
};
inline constexpr input_limit kernel_room_limit{kernel_room, "the kernel room"};
inline constexpr input_limit ram_limit{ram_size, "the board's RAM"};

// An input opened for reading: its size is known, before anything is read, when it is a regular
// file. A FIFO or device has no size and is read until it ends. Every error is a tool_error
// "PATH: reason".
class input_file {
 public:
  explicit input_file(std::string path);  // refuses a directory

  // The size of a regular file; nullopt for a FIFO, a device and the like.
  std::optional<uint64_t> size() const { return size_; }

  // The first bytes of a regular file, up to COUNT, without moving on; for a check that needs
  // only its head.
  std::vector<uint8_t> read_head(size_t count) const;

  // Everything, refused when it is larger than LIMIT bytes: a regular file by its size, before
  // it is read, anything else once LIMIT bytes have come and more follow. The message names the
  // file and the limit: "PATH: larger than LIMIT_NAME of LIMIT bytes".
  std::vector<uint8_t> read_all(uint64_t limit, std::string_view limit_name = "the limit");
  std::vector<uint8_t> read_all(input_limit limit) { return read_all(limit.bytes, limit.name); }

 private:
  std::string path_;
  unique_fd fd_;
  std::optional<uint64_t> size_;
};

// input_file(PATH).read_all(LIMIT, LIMIT_NAME).
std::vector<uint8_t> read_file(const std::string& path, uint64_t limit,
                               std::string_view limit_name = "the limit");
inline std::vector<uint8_t> read_file(const std::string& path, input_limit limit) {
  return read_file(path, limit.bytes, limit.name);
}

// One output_set (output_set.h) of the single output PATH: PATH either keeps its old state or
// holds all of BYTES, a link is followed and kept, a FIFO or device written through, and nothing
// is left behind on failure or on a signal. Throws tool_error.
void write_file_atomically(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace vorn
