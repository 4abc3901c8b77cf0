// Packing the kernel image into the LZMA-alone stream that the loader decodes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vorn {

struct pack_options {
  uint32_t lc = 1;
  uint32_t lp = 2;
  uint32_t pb = 2;
  uint32_t dict_size = 8u << 20;
  uint32_t preset = 6;  // liblzma's preset for everything but lc, lp, pb and the dictionary
};

// One LZMA-alone stream: the 13-byte header with the kernel's true size, then the range-coded
// data without an end-of-stream marker. Throws tool_error for options that have no properties
// byte below 225 or that liblzma's encoder does not support.
std::vector<uint8_t> pack_kernel(std::span<const uint8_t> kernel, const pack_options& options);

}  // namespace vorn
