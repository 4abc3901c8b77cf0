// Layout of one input of the LZMA decoder fuzzer, shared with its seed writer:
//   byte 0       properties byte, taken modulo 225 (lc + 9 * (lp + 5 * pb))
//   bytes 1..3   output size, little-endian, taken modulo max_output + 1
//   bytes 4..    the range-coded data
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorn::fuzz {

inline constexpr size_t header_bytes = 4;
inline constexpr uint32_t max_output = 1u << 20;
// The longest input: run-fuzz.sh passes it to libFuzzer as -max_len, and every seed fits it
// (libFuzzer would cut a longer seed, and a cut stream no longer decodes fully).
inline constexpr size_t max_input = 4096;

}  // namespace vorn::fuzz
