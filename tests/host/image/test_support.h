// Helpers of the image tests: running programs, fixture bytes, directory listings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorn::test {

struct run_result {
  int status;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

// Runs ARGV to its end with its standard output and error captured.
run_result run(const std::vector<std::string>& argv);

// Deterministic bytes that do not compress.
std::vector<uint8_t> random_bytes(size_t count, uint32_t seed);

// Deterministic bytes that compress like code: short repeated phrases among random ones.
std::vector<uint8_t> code_like_bytes(size_t count, uint32_t seed);

// The names in a directory, sorted.
std::vector<std::string> list_dir(const std::string& path);

}  // namespace vorn::test
