/*
 * Converts the header between bytes and fields: properties at offset 0, dictionary size at 1 to 4,
 * uncompressed size at 5 to 12. Shifting makes both numbers little-endian on any host.
 */
#include "lzma_header.h"

namespace vorn {

std::optional<lzma_header> read_lzma_header(std::span<const uint8_t> stream) {
  if (stream.size() < lzma_header_size) return std::nullopt;
  lzma_header header{stream[0], 0, 0};
  // Bytes 00 00 80 00 give 0x80 << 16, which is 8 MiB.
  for (size_t i = 0; i < 4; ++i) header.dict_size |= uint32_t{stream[1 + i]} << (8 * i);
  for (size_t i = 0; i < 8; ++i) header.uncompressed_size |= uint64_t{stream[5 + i]} << (8 * i);
  return header;
}

std::array<uint8_t, lzma_header_size> encode_lzma_header(const lzma_header& header) {
  std::array<uint8_t, lzma_header_size> bytes{};
  bytes[0] = header.properties;
  for (size_t i = 0; i < 4; ++i) bytes[1 + i] = static_cast<uint8_t>(header.dict_size >> (8 * i));
  for (size_t i = 0; i < 8; ++i) {
    bytes[5 + i] = static_cast<uint8_t>(header.uncompressed_size >> (8 * i));
  }
  return bytes;
}

}  // namespace vorn
