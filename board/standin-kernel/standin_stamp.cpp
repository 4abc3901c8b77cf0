/*
 * Computes a bitwise CRC-32 and writes it, with the image size, into the image itself.
 */
#include "standin_stamp.h"

#include <stdexcept>

namespace standin {
namespace {

void put_le32(std::span<uint8_t> at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

uint32_t crc32(std::span<const uint8_t> bytes, uint32_t crc) {
  // Inverting on entry and exit lets an earlier result be passed in to continue over more bytes.
  crc = ~crc;
  for (uint8_t b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc & 1u) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

void stamp_image(std::span<uint8_t> image, uint32_t stamp_offset) {
  if (stamp_offset > image.size() || image.size() - stamp_offset < 8)
    throw std::out_of_range("stamp outside the image");
  put_le32(image.subspan(stamp_offset, 4), static_cast<uint32_t>(image.size()));
  // The CRC covers its own word as zero and the size word as already written, so this order
  // matters.
  put_le32(image.subspan(stamp_offset + 4, 4), 0);
  put_le32(image.subspan(stamp_offset + 4, 4), crc32(image));
}

}  // namespace standin
