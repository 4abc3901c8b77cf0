/* The RK-50 loader's memory map, stated once. The link script (loader.ld.S, through the C
 * preprocessor), start-up, the loader, the stand-in kernel, vorn-image, rk50-sim and the tests
 * all take their numbers from here. S is the size of the loader's raw image (loader.bin).
 *
 *   KSEG0 address (physical = address - 0x80000000)
 *
 *   0x80000000  +------------------------------------+  RAM: 256 MiB from physical 0
 *               | the firmware's own                 |
 *   0x80001000  +------------------------------------+  kernel_load_address
 *               | the boot image's segment, where    |  the firmware loads the boot image here
 *               | the firmware loaded and entered it;|  and enters its first byte; the loader
 *               | later the kernel image             |  decodes the kernel image over it
 *               |   (kernel room: up to 0x1FFF000)   |
 *   0x82000000  +------------------------------------+  loader_link_address
 *               | loader.bin: code, strings and the  |  S bytes, copied here by start-up
 *               | packed stream (packed_stream) last |
 *               +- - - - - - - - - - - - - - - - - - +  S rounded up to whole cache lines
 *               | copy tail: 512 KiB                 |  copied too, whatever it holds
 *   bss_start   +------------------------------------+  = link address + round(S, 32) + 512 KiB
 *               | the eight variables, 32 bytes      |
 *   bss_end     +------------------------------------+
 *               | stack, 8 KiB, growing down         |  sp starts 16 bytes below its top
 *   stack_top   +------------------------------------+
 *               | lzma_workspace:                    |  4 * (1846 + (768 << (lc + lp))) bytes
 *               |   the decoder's probability cells  |
 *               +------------------------------------+
 *               | (free)                             |
 *   0x8FFFFFFF  +------------------------------------+  end of RAM
 *
 *   0xBE000C00  the UART (KSEG1, uncached; physical 0x1E000C00), registers 4 bytes apart
 */
#pragma once

#include "processor.h"

#define VORN_RAM_SIZE 0x10000000 /* 256 MiB at physical 0 */
#define VORN_KERNEL_LOAD_ADDRESS 0x80001000
#define VORN_LOADER_LINK_ADDRESS 0x82000000
#define VORN_COPY_TAIL 0x80000 /* copied beyond the image's end rounded to a cache line */
#define VORN_STACK_SIZE 0x2000
#define VORN_STACK_RESERVE 16 /* left free above the initial stack pointer */

/* The eight 32-bit variables, in this order from bss_start up. */
#define VORN_VAR_PACKED_BYTES_LEFT 0
#define VORN_VAR_PACKED_READ_POS 1
#define VORN_VAR_LZMA_LC 2
#define VORN_VAR_LZMA_LP 3
#define VORN_VAR_LZMA_PB 4
#define VORN_VAR_LZMA_PROBS 5
#define VORN_VAR_KERNEL_SIZE 6
#define VORN_VAR_KERNEL_BASE 7
#define VORN_VARIABLE_COUNT 8
#define VORN_VARIABLES_SIZE (4 * VORN_VARIABLE_COUNT)

/* Physical address of the UART's register 0, and the distance between two registers. */
#define VORN_UART_PHYSICAL 0x1E000C00
#define VORN_UART_REGISTER_SPACING 4

#if !defined(__ASSEMBLER__)
#include <stdint.h>

namespace vorn {

inline constexpr uint32_t ram_size = VORN_RAM_SIZE;
inline constexpr uint32_t kernel_load_address = VORN_KERNEL_LOAD_ADDRESS;
inline constexpr uint32_t loader_link_address = VORN_LOADER_LINK_ADDRESS;
// The kernel image may fill everything from its load address up to the loader's link address;
// the loaded boot image, which lies there too, must end at or below the link address as well.
inline constexpr uint32_t kernel_room = loader_link_address - kernel_load_address;
inline constexpr uint32_t copy_tail = VORN_COPY_TAIL;
inline constexpr uint32_t stack_size = VORN_STACK_SIZE;
inline constexpr uint32_t stack_reserve = VORN_STACK_RESERVE;

// The variables' slots: variable N lies at bss_start + 4 * N.
enum variable_slot : uint32_t {
  slot_packed_bytes_left = VORN_VAR_PACKED_BYTES_LEFT,
  slot_packed_read_pos = VORN_VAR_PACKED_READ_POS,
  slot_lzma_lc = VORN_VAR_LZMA_LC,
  slot_lzma_lp = VORN_VAR_LZMA_LP,
  slot_lzma_pb = VORN_VAR_LZMA_PB,
  slot_lzma_probs = VORN_VAR_LZMA_PROBS,
  slot_kernel_size = VORN_VAR_KERNEL_SIZE,
  slot_kernel_base = VORN_VAR_KERNEL_BASE,
};
inline constexpr uint32_t variable_count = VORN_VARIABLE_COUNT;
inline constexpr uint32_t variables_size = VORN_VARIABLES_SIZE;

inline constexpr uint32_t uart_physical = VORN_UART_PHYSICAL;
inline constexpr uint32_t uart_register_spacing = VORN_UART_REGISTER_SPACING;
// The loader reaches the UART through KSEG1 only.
inline constexpr uint32_t uart_base = mips::kseg1_base + uart_physical;
constexpr uint32_t uart_register(uint32_t index) { return uart_base + uart_register_spacing * index; }

// The largest lc and lp, the values a properties byte below 225 gives.
inline constexpr uint32_t lzma_lc_max = 8;
inline constexpr uint32_t lzma_lp_max = 4;

// The LZMA decoder's probability cells, one 32-bit word each. Valid for lc 0..lzma_lc_max and
// lp 0..lzma_lp_max.
constexpr uint32_t lzma_workspace_cells(uint32_t lc, uint32_t lp) { return 1846 + (768u << (lc + lp)); }

}  // namespace vorn

#if defined(__mips__)
// The loader's own link-script symbols (board code only): only their addresses mean anything.
extern "C" {
extern const unsigned char packed_stream[];     // first byte of the LZMA-alone stream
extern const unsigned char loader_image_end[];  // one past the image's last byte
extern unsigned char bss_start[];
extern unsigned char bss_end[];
extern unsigned char stack_top[];

// The eight variables at their slots. They hold no bytes in the image; start-up clears them
// before boot_main runs.
extern uint32_t packed_bytes_left;
extern uint32_t packed_read_pos;
extern uint32_t lzma_lc;
extern uint32_t lzma_lp;
extern uint32_t lzma_pb;
extern uint32_t lzma_probs;
extern uint32_t kernel_size;
extern uint32_t kernel_base;
}
#endif
#endif
