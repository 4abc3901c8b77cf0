// liblzma as the reference: raw LZMA1 range-coded data (what follows the 13-byte header of an
// LZMA-alone stream), encoded and decoded in memory.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vorn::test {

struct lzma_properties {
  uint32_t lc = 1;
  uint32_t lp = 2;
  uint32_t pb = 2;
  uint32_t dict_size = 8u << 20;
};

struct liblzma_encode_options {
  lzma_properties properties;
  bool end_marker = false;
  uint32_t preset = 6;  // 0 to 9; the properties above override the preset's
};

// Range-coded data of `data`; throws std::runtime_error with liblzma's reason on failure.
std::vector<uint8_t> liblzma_encode(std::span<const uint8_t> data,
                                    const liblzma_encode_options& options);

// Decodes exactly `size` bytes with liblzma's raw decoder; nullopt unless liblzma reports the
// stream complete with that many bytes. An end marker is refused.
std::optional<std::vector<uint8_t>> liblzma_decode(std::span<const uint8_t> stream, uint64_t size,
                                                   const lzma_properties& properties);

// The same into `out`, exactly out.size() bytes; false where liblzma_decode gives nullopt (what
// it wrote to `out` then is unspecified).
bool liblzma_decode_into(std::span<const uint8_t> stream, std::span<uint8_t> out,
                         const lzma_properties& properties);

// The 13-byte LZMA-alone header: properties byte, dictionary size, uncompressed size.
std::vector<uint8_t> lzma_alone_header(const lzma_properties& properties, uint64_t size);

}  // namespace vorn::test
