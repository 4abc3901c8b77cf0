// The loader's memory map as the host tools derive it from S, the size of the loader's raw image.
// The fixed addresses and sizes are memory_map.h's.
#pragma once

#include <cstdint>

#include "memory_map.h"

namespace vorn {

inline constexpr uint64_t ram_end = uint64_t{mips::kseg0_base} + ram_size;  // RAM's end in KSEG0

// The variables and the decoder's probability cells are 32-bit words.
inline constexpr uint32_t word_bytes = sizeof(uint32_t);
static_assert(variables_size == variable_count * word_bytes);

struct memory_map {
  uint32_t image_size;   // S
  uint32_t image_end;    // loader_link_address + S
  uint32_t bss_start;
  uint32_t bss_end;
  uint32_t stack_top;
  uint32_t initial_sp;   // stack_top - stack_reserve
  uint32_t copy_bytes;   // bss_start - loader_link_address

  // Address of one of the eight variables.
  uint32_t variable(variable_slot slot) const { return bss_start + word_bytes * slot; }
};

// Valid for every S up to kernel_room (the loaded image must end at or below the link address);
// larger values still give the addresses the link script would, with 32-bit wrap-around.
memory_map derive_memory_map(uint32_t image_size);

// stack_top, where the decoder's workspace begins, without 32-bit wrap-around, so that images
// far beyond the limits still compare correctly with the end of RAM.
uint64_t lzma_workspace_start(uint64_t image_size);

// Bytes of the decoder's probability workspace for lc 0..8 and lp 0..4.
constexpr uint64_t lzma_workspace_bytes(uint32_t lc, uint32_t lp) {
  return uint64_t{word_bytes} * lzma_workspace_cells(lc, lp);
}

// The stream's properties byte split into its three parts; valid for bytes below 225.
struct lzma_properties {
  uint32_t lc, lp, pb;
};
constexpr lzma_properties split_properties(uint8_t byte) {
  return {byte % 9u, (byte / 9u) % 5u, byte / 45u};
}

}  // namespace vorn
