// Runs the decoder the way the loader does, with the memory checks every test wants: the input
// is an exact-size heap copy (the sanitizer catches a read past its end), the output region and
// the workspace sit between guard bytes, and a changed guard fails the running test.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lzma_decoder.h"
#include "liblzma_codec.h"

namespace vorn::test {

inline constexpr uint8_t output_fill = 0xA5;

struct decode_outcome {
  lzma_result result;
  std::vector<uint8_t> output;  // the whole output region, output_size bytes
};

// `workspace`, if given, receives the workspace cells after decoding.
decode_outcome guarded_decode(std::span<const uint8_t> stream, uint32_t output_size,
                              const lzma_properties& properties,
                              std::vector<uint32_t>* workspace = nullptr);

// The region a decoder should leave: `produced` bytes of `expected`, the rest still output_fill.
std::vector<uint8_t> expected_region(std::span<const uint8_t> expected, size_t produced,
                                     uint32_t output_size);

// Empty when equal; else where and how the two first differ, for a readable failure.
std::string first_difference(std::span<const uint8_t> actual, std::span<const uint8_t> expected);

}  // namespace vorn::test
