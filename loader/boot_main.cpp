// Main routine of the loader: banner, the stream's header, the kernel's decoding to its load
// address, cache write-back over it and the jump into it with the firmware's four arguments.
#include "cache.h"
#include "lp_print.h"
#include "lzma_decoder.h"
#include "memory_map.h"

namespace {

constexpr uint32_t properties_limit = 225;  // 9 * 5 * 5: lc < 9, lp < 5, pb < 5

// The variables are written in the order the loader sets them: they are plain memory that a
// debugger or a write trace reads, and the compiler would otherwise order independent stores as it
// likes.
void set_variable(uint32_t& variable, uint32_t value) {
  *static_cast<volatile uint32_t*>(&variable) = value;
}

[[noreturn]] void halt() {
  console_printf("\nSystem halted!\n");
  for (;;) __asm__ volatile("");
}

// Every 32-byte line that holds a byte of [base, base + size), once, ascending: write the data
// cache back, then drop the instruction cache's copy. size is at least 1.
// Unlike start-up's sweep, this one ends without a SYNC, and that is the hand-off as the kernel
// expects it; do not add one. Start-up fetches boot_main from its freshly written copy right after
// its sweep. Here the start message comes first: it goes out through uncached UART accesses, each
// waiting for the transmitter, and the kernel's first fetched line holds only no-operation words.
void synchronise_caches(uint32_t base, uint32_t size) {
  const uint32_t mask = ~(vorn::mips::cache_line_size - 1);
  const uint32_t last = (base + size - 1) & mask;
  for (uint32_t line = base & mask;; line += vorn::mips::cache_line_size) {
    vorn::cache::data_writeback_invalidate(line);
    vorn::cache::instruction_invalidate(line);
    if (line == last) break;
  }
}

[[noreturn]] void enter_kernel(uint32_t entry, const volatile uint32_t* args) {
  register uint32_t a0 __asm__("$4") = args[0];
  register uint32_t a1 __asm__("$5") = args[1];
  register uint32_t a2 __asm__("$6") = args[2];
  register uint32_t a3 __asm__("$7") = args[3];
  __asm__ volatile("jr %4" : : "r"(a0), "r"(a1), "r"(a2), "r"(a3), "r"(entry) : "memory");
  __builtin_unreachable();
}

}  // namespace

extern "C" __attribute__((noinline)) uint32_t next_packed_byte() {
  packed_bytes_left = packed_bytes_left - 1;
  const uint32_t byte = *reinterpret_cast<const uint8_t*>(packed_read_pos);
  packed_read_pos = packed_read_pos + 1;
  return byte;
}

extern "C" [[noreturn]] void boot_main(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3) {
  // Kept in this frame, out of the decoder's reach, until the jump.
  volatile uint32_t entry_args[4] = {a0, a1, a2, a3};

  console_printf("\n\nVorn boot loader for RK-50\n");
  console_printf("Copyright (C) 2026 The Vorn developers\n");

  set_variable(kernel_base, vorn::kernel_load_address);
  set_variable(packed_read_pos, reinterpret_cast<uint32_t>(packed_stream));
  set_variable(packed_bytes_left, static_cast<uint32_t>(loader_image_end - packed_stream));

  uint8_t properties[5];
  for (uint8_t& byte : properties) byte = static_cast<uint8_t>(next_packed_byte());
  uint32_t size = 0;
  for (uint32_t shift = 0; shift < 32; shift += 8) size |= next_packed_byte() << shift;
  set_variable(kernel_size, size);
  for (int i = 0; i < 4; ++i) next_packed_byte();  // upper half of the size field

  uint32_t p = properties[0];
  if (p >= properties_limit) {
    console_printf("Incorrect LZMA stream properties!\n");
    halt();
  }
  // Split by repeated subtraction; the empty asm keeps the loops from becoming divisions.
  uint32_t pb = 0;
  for (; p >= 45; p -= 45) {
    __asm__("" : "+r"(p));
    ++pb;
  }
  set_variable(lzma_pb, pb);
  uint32_t lp = 0;
  for (; p >= 9; p -= 9) {
    __asm__("" : "+r"(p));
    ++lp;
  }
  set_variable(lzma_lp, lp);
  set_variable(lzma_lc, p);

  // An empty kernel, or one beyond its room, would have the decoder write over the running
  // loader and its stream.
  if (kernel_size == 0 || kernel_size > vorn::kernel_room) {
    console_printf("Incorrect LZMA stream size!\n");
    halt();
  }

  console_printf("Decompressing kernel... ");
  set_variable(lzma_probs, reinterpret_cast<uint32_t>(stack_top));
  if (lzma_decode_kernel() != vorn::lzma_ok) {
    console_printf("failed, ");
    console_printf("data error!\n");
    halt();
  }
  console_printf("done!\n");

  synchronise_caches(kernel_base, kernel_size);
  console_printf("Starting kernel at %08x...\n\n", kernel_base);
  enter_kernel(kernel_base, entry_args);
}
