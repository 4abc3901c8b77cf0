// The command-line tests' fixture: a private directory, vorn-image run on its files, and the
// small helpers their checks share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lzma_header.h"
#include "test_support.h"

namespace vorn::test {

// A stream of the given header and DATA_BYTES bytes of 0x5A: enough for tests that only link it.
inline std::vector<uint8_t> stream_with(uint8_t properties, uint64_t size, size_t data_bytes) {
  const auto header = encode_lzma_header({properties, 0x800000, size});
  std::vector<uint8_t> stream(header.begin(), header.end());
  stream.resize(stream.size() + data_bytes, 0x5A);
  return stream;
}

inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

inline std::string joined(const std::vector<std::string>& args) {
  std::string line;
  for (const auto& arg : args) line += (line.empty() ? "" : " ") + arg;
  return line;
}

class VornImageCli : public ::testing::Test, protected tool_dir {
 protected:
  run_result tool(const std::vector<std::string>& args) const { return run_tool(VORN_IMAGE_TOOL, args); }
  std::vector<std::string> tool_command(const std::vector<std::string>& args) const {
    return command(VORN_IMAGE_TOOL, args);
  }
};

}  // namespace vorn::test
