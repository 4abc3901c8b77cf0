// Board test program: prints the table of formats through console_printf, checking after every
// call that the transmitter reads empty, then prints one piece over the limit, chosen by the
// first entry argument, and so stops in the printer's fatal loop.
#include "console.h"
#include "lp_print.h"
#include "memory_map.h"
#include "mmio.h"
#include "print_table.h"

namespace {

constexpr uint32_t uart_lsr = vorn::uart_register(vorn::uart::reg_lsr);
constexpr uint32_t lsr_transmitter_empty = vorn::uart::lsr_temt;

// The loader's variables are this program's only writable words: kernel_base counts the calls
// that returned, kernel_size those after which LSR bit 6 read 0.
void count_call() {
  kernel_base = kernel_base + 1;
  if ((vorn::mmio::read32(uart_lsr) & lsr_transmitter_empty) == 0) kernel_size = kernel_size + 1;
}

}  // namespace

extern "C" [[noreturn]] void boot_main(uint32_t a0, uint32_t, uint32_t, uint32_t) {
  for (const print_case& c : print_table) {
    if (c.text != nullptr) {
      console_printf(c.format, c.text, c.second);
    } else {
      console_printf(c.format, c.first, c.second);
    }
    count_call();
  }
  console_printf(string_case_format, "abc", "abc", "abc", "", "");
  count_call();

  const fatal_case& f = fatal_cases[a0 < fatal_case_count ? a0 : 0];
  if (f.text != nullptr) {
    console_printf(f.format, f.text);
  } else {
    console_printf(f.format, f.argument);
  }
  // Not reached: lp_Print stops for good after its fatal message. Should it return, the call is
  // counted and the run ends here, in a loop of this program's own.
  count_call();
  for (;;) __asm__ volatile("");
}
