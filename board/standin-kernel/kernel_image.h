// The stand-in kernel image made from its linked ELF: padded with kernel-like filler to the
// requested size and stamped with that size and its CRC-32.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace standin {

// size 0 keeps the linked size. Throws vorn::tool_error naming the file on bad input.
std::vector<uint8_t> make_kernel_image(std::span<const uint8_t> linked_elf, const std::string& name,
                                       uint64_t size, uint64_t seed = 1);

}  // namespace standin
