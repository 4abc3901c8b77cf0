// Whole-file reads and writes for the host tools.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vorn {

// Reads the whole file, or whatever a FIFO or device gives, refusing it once it is larger than
// LIMIT bytes (a regular file before it is read). Throws tool_error "PATH: reason".
std::vector<uint8_t> read_file(const std::string& path, uint64_t limit);

// Writes a temporary file in the same directory and renames it over PATH, so that PATH either
// keeps its old state or holds all of BYTES; nothing is left behind on failure. Throws tool_error.
void write_file_atomically(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace vorn
