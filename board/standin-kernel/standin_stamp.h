// The stamp of the stand-in kernel image: its size and a CRC-32 over it with the CRC word as zero.
#pragma once

#include <cstdint>
#include <span>

namespace standin {

uint32_t crc32(std::span<const uint8_t> bytes, uint32_t crc = 0);

// Writes size and CRC into the stamp at stamp_offset (two little-endian words).
void stamp_image(std::span<uint8_t> image, uint32_t stamp_offset);

}  // namespace standin
