/*
 * Builds repeatable test bytes of a requested size from a seed, either through the shared
 * kernel-like filler or from a 64-bit generator stepped once per eight bytes.
 */
#include "test_data.h"

#include <algorithm>
#include <cstring>

#include "kernel_like_data.h"

namespace vorn::test {

std::vector<uint8_t> kernel_like_data(size_t size, uint64_t seed) {
  std::vector<uint8_t> bytes(size);
  standin::fill_kernel_like(bytes, seed);
  return bytes;
}

std::vector<uint8_t> random_data(size_t size, uint64_t seed) {
  // splitmix64: small, fast and the same on every host.
  uint64_t state = seed;
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; i += 8) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The last step copies only what is left: size 13 takes 8 bytes, then 5.
    std::memcpy(bytes.data() + i, &z, std::min<size_t>(8, size - i));
  }
  return bytes;
}

}  // namespace vorn::test
