// The loader's memory map as its C++ code sees it. The fixed addresses are constants; the
// addresses that follow from the size of the loader's image (the stream's place, the image's end,
// bss_start, bss_end, stack_top) and the eight variables are symbols that the link script defines,
// so that the code carries them as constants fixed at link time.
#pragma once

#include <stdint.h>

namespace vorn {

inline constexpr uint32_t loader_link_address = 0x82000000u;
inline constexpr uint32_t kernel_load_address = 0x80001000u;
// The kernel image may fill everything from its load address up to the loader's link address.
inline constexpr uint32_t kernel_room = loader_link_address - kernel_load_address;  // 0x1FFF000
inline constexpr uint32_t cache_line_size = 32;

// Workspace cells of the LZMA decoder for given lc and lp: one 32-bit word per probability.
constexpr uint32_t lzma_workspace_cells(uint32_t lc, uint32_t lp) {
  return 1846u + (768u << (lc + lp));
}

}  // namespace vorn

extern "C" {
// Link-script symbols: only their addresses mean anything.
extern const unsigned char packed_stream[];     // first byte of the LZMA-alone stream
extern const unsigned char loader_image_end[];  // one past the image's last byte
extern unsigned char bss_start[];
extern unsigned char bss_end[];
extern unsigned char stack_top[];

// The eight variables, at bss_start + 4 * position. They hold no bytes in the image; start-up
// clears them before boot_main runs.
extern uint32_t packed_bytes_left;
extern uint32_t packed_read_pos;
extern uint32_t lzma_lc;
extern uint32_t lzma_lp;
extern uint32_t lzma_pb;
extern uint32_t lzma_probs;
extern uint32_t kernel_size;
extern uint32_t kernel_base;
}
