// The boot image: an ELF32 little-endian MIPS executable whose single loadable segment, loaded and
// entered at the kernel load address, is the loader's raw image (loader.bin) byte for byte.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vorn {

// The whole file: headers, zero fill to 0x1000, loader.bin, zero fill to a multiple of 4, the
// symbol table with startup and the three _binary_loader_bin_ symbols, the string tables, two
// zero bytes and the five section headers. Throws tool_error if loader.bin cannot be addressed
// by a 32-bit file.
std::vector<uint8_t> build_boot_image(std::span<const uint8_t> loader_bin);

}  // namespace vorn
