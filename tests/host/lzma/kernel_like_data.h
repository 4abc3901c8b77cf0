// Deterministic data that packs like a MIPS kernel image: the kernel's head, code made of a
// limited instruction vocabulary, string and pointer tables, zero fill and incompressible
// stretches (packed payloads). The same size and seed give the same bytes everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorn::test {

std::vector<uint8_t> kernel_like_data(size_t size, uint64_t seed);

// Uniformly random bytes, for incompressible input.
std::vector<uint8_t> random_data(size_t size, uint64_t seed);

}  // namespace vorn::test
