/*
 * Fills a buffer from one seeded generator, so equal seeds and lengths give equal bytes. Blocks of
 * random bytes alternate at random with blocks of words, which mix repeated vocabulary entries,
 * fresh instructions and copies of recent output.
 */
#include "kernel_like_data.h"

#include <algorithm>
#include <array>

namespace standin {
namespace {

struct xorshift64 {
  uint64_t state;
  uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
};

// A plausible instruction: a common opcode, registers from the few a compiler favours, a small
// immediate.
uint32_t code_word(xorshift64& rng) {
  static constexpr std::array<uint32_t, 8> opcodes = {0x8C000000u, 0xAC000000u, 0x24000000u, 0x10000000u,
                                                      0x14000000u, 0x0C000000u, 0x3C000000u, 0x00000021u};
  const uint32_t op = opcodes[rng.below(opcodes.size())];
  const uint32_t rs = 2 + rng.below(8);
  const uint32_t rt = 16 + rng.below(8);
  if (op == 0x00000021u) return (rs << 21) | (rt << 16) | ((2 + rng.below(8)) << 11) | op;
  // This opcode takes a 26-bit jump target in place of register fields.
  if (op == 0x0C000000u) return op | (0x0040000u + rng.below(0x4000));
  return op | (rs << 21) | (rt << 16) | (rng.below(64) * 4);
}

}  // namespace

void fill_kernel_like(std::span<uint8_t> out, uint64_t seed) {
  // The added 1 makes seed 0 start from state 1; a zero state would produce zeros forever.
  xorshift64 rng{seed * 0x9E3779B97F4A7C15ull + 1};
  std::array<uint32_t, 256> vocabulary{};
  for (auto& word : vocabulary) word = code_word(rng);

  size_t pos = 0;
  auto put_word = [&](uint32_t word) {
    // Stores the low byte first and cuts the word short at the end of the buffer.
    for (int i = 0; i < 4 && pos < out.size(); ++i) out[pos++] = static_cast<uint8_t>(word >> (8 * i));
  };
  while (pos < out.size()) {
    if (rng.below(100) < 34) {
      const size_t n = std::min<size_t>(256 + rng.below(3840), out.size() - pos);
      for (size_t i = 0; i < n; ++i) out[pos++] = static_cast<uint8_t>(rng.next() >> 32);
      continue;
    }
    const uint32_t words = 64 + rng.below(960);
    for (uint32_t i = 0; i < words && pos < out.size(); ++i) {
      const uint32_t pick = rng.below(100);
      // The product of two draws from 0 to 15 is at most 225, inside the table, and is 0 whenever
      // either draw is 0.
      if (pick < 45)
        put_word(vocabulary[rng.below(16) * rng.below(16)]);  // skewed towards the first entries
      else if (pick < 80)
        put_word(code_word(rng));
      else if (pos >= 64)
        for (int k = 0; k < 4 && pos < out.size(); ++k) out[pos] = out[pos - 16 * (1 + rng.below(4))], ++pos;
      else
        put_word(0);
    }
  }
}

}  // namespace standin
