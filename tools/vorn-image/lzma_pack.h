// Packing the kernel image into the LZMA-alone stream that the loader decodes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vorn {

struct pack_options {
  uint32_t lc = 1;
  uint32_t lp = 2;
  uint32_t pb = 2;
  uint32_t dict_size = 8u << 20;
  uint32_t preset = 6;  // liblzma's preset for everything but lc, lp, pb and the dictionary
};

// Why the options cannot make a stream, or nullopt: lc 0..8, lp 0..4 and pb 0..4 give a
// properties byte below 225, liblzma's encoder takes lc + lp up to 4 and a dictionary from 4 KiB
// to 1.5 GiB, and the preset is one of 0..9.
std::optional<std::string> pack_options_problem(const pack_options& options);

// One LZMA-alone stream: the 13-byte header with the kernel's true size, then the range-coded
// data without an end-of-stream marker. Throws tool_error for options with a problem, and when
// liblzma's encoder fails.
std::vector<uint8_t> pack_kernel(std::span<const uint8_t> kernel, const pack_options& options);

}  // namespace vorn
