// The stream as a relocatable object, so that the link script can place it last in the loader.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vorn {

// The ELF flags of the loader's own objects (clang, -march=mips32r2 -mno-abicalls -fno-pic):
// MIPS32r2, o32, noreorder. ld.lld refuses to mix objects of different ABIs.
inline constexpr uint32_t loader_object_flags = 0x70001001;

// An ELF32 little-endian MIPS ET_REL file with STREAM as the contents of one allocated,
// read-only section `.packed_stream` of alignment 1.
std::vector<uint8_t> build_stream_object(std::span<const uint8_t> stream);

}  // namespace vorn
