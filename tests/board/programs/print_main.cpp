// Board test program: prints the table of formats through console_printf, checking after every
// call that the transmitter reads empty, then prints a piece over the limit and so stops in the
// printer's fatal loop.
#include "console.h"
#include "lp_print.h"
#include "memory_map.h"
#include "mmio.h"
#include "print_table.h"

namespace {
constexpr uint32_t uart_lsr = 0xBE000C14u;
constexpr uint32_t lsr_transmitter_empty = 0x40u;
}  // namespace

extern "C" [[noreturn]] void boot_main(uint32_t, uint32_t, uint32_t, uint32_t) {
  // The loader's variables are this program's only writable words: kernel_size counts the calls
  // after which the transmitter was still busy, kernel_base the calls made.
  for (const print_case& c : print_table) {
    console_printf(c.format, c.first, c.second);
    kernel_base = kernel_base + 1;
    if ((vorn::mmio::read32(uart_lsr) & lsr_transmitter_empty) == 0) kernel_size = kernel_size + 1;
  }
  console_printf(string_case_format, "abc", "abc", "abc", "", "");
  kernel_base = kernel_base + 1;
  if ((vorn::mmio::read32(uart_lsr) & lsr_transmitter_empty) == 0) kernel_size = kernel_size + 1;
  console_printf(fatal_case_format, 1);
  for (;;) __asm__ volatile("");
}
