// The 13-byte header of an LZMA-alone stream.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace vorn {

inline constexpr size_t lzma_header_size = 13;
// The size field's value for a stream without a stated size.
inline constexpr uint64_t lzma_unknown_size = UINT64_MAX;
// Properties bytes from here on have no split into lc < 9, lp < 5, pb < 5.
inline constexpr unsigned lzma_properties_limit = 9 * 5 * 5;

struct lzma_header {
  uint8_t properties;  // lc + 9 * (lp + 5 * pb)
  uint32_t dict_size;
  uint64_t uncompressed_size;
};

// nullopt for a stream shorter than its header.
std::optional<lzma_header> read_lzma_header(std::span<const uint8_t> stream);

std::array<uint8_t, lzma_header_size> encode_lzma_header(const lzma_header& header);

}  // namespace vorn
