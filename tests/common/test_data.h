// Input data for the tests, the fuzz seeds and the benchmark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorn::test {

// Kernel-like bytes from the stand-in kernel's filler (board/standin-kernel/kernel_like_data.h):
// the same size and seed give the same bytes everywhere.
std::vector<uint8_t> kernel_like_data(size_t size, uint64_t seed);

// Uniformly random bytes, for incompressible input.
std::vector<uint8_t> random_data(size_t size, uint64_t seed);

}  // namespace vorn::test
