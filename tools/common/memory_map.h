// The loader's memory map as the host tools derive it from S, the size of the loader's raw image.
#pragma once

#include <cstdint>

namespace vorn {

inline constexpr uint32_t loader_link_address = 0x82000000u;
inline constexpr uint32_t kernel_load_address = 0x80001000u;
inline constexpr uint32_t kernel_room = loader_link_address - kernel_load_address;  // 0x1FFF000
inline constexpr uint32_t loader_image_limit = loader_link_address - kernel_load_address;
inline constexpr uint32_t copy_tail = 0x80000;  // copied beyond the image's rounded end
inline constexpr uint32_t variables_size = 32;
inline constexpr uint32_t stack_size = 0x2000;
inline constexpr uint64_t ram_end = 0x90000000u;  // 256 MiB of RAM seen from 0x80000000
inline constexpr uint32_t uart_base = 0xBE000C00u;
inline constexpr uint32_t cache_line = 32;

struct memory_map {
  uint32_t image_size;   // S
  uint32_t image_end;    // loader_link_address + S
  uint32_t bss_start;
  uint32_t bss_end;
  uint32_t stack_top;
  uint32_t initial_sp;   // stack_top - 16
  uint32_t copy_bytes;   // bss_start - loader_link_address
};

// Valid for every S up to loader_image_limit; larger values still give the addresses the link
// script would, with 32-bit wrap-around.
memory_map derive_memory_map(uint32_t image_size);

// stack_top, where the decoder's workspace begins, without 32-bit wrap-around, so that images
// far beyond the limits still compare correctly with the end of RAM.
uint64_t lzma_workspace_start(uint64_t image_size);

// Bytes of the decoder's probability workspace for the given literal context and position bits.
constexpr uint64_t lzma_workspace_bytes(uint32_t lc, uint32_t lp) {
  return 4ull * (1846ull + (768ull << (lc + lp)));
}

// The stream's properties byte split into its three parts; valid for bytes below 225.
struct lzma_properties {
  uint32_t lc, lp, pb;
};
constexpr lzma_properties split_properties(uint8_t byte) {
  return {byte % 9u, (byte / 9u) % 5u, byte / 45u};
}

}  // namespace vorn
