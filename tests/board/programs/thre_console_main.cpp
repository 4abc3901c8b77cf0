// Board test program: a console that is wrong in one way only. It waits for THRE (the holding
// register can take a character) where the loader's waits for TEMT (the character has left the
// shift register), before and after each store, so it returns while its character is still on
// the line. It prints the message, then halts.
#include "memory_map.h"
#include "mmio.h"

namespace {

constexpr uint32_t uart_thr = vorn::uart_register(vorn::uart::reg_thr);
constexpr uint32_t uart_lsr = vorn::uart_register(vorn::uart::reg_lsr);

void wait_holding_register_empty() {
  while ((vorn::mmio::read32(uart_lsr) & vorn::uart::lsr_thre) == 0) {
  }
}

void thre_put_char(uint32_t character) {
  wait_holding_register_empty();
  vorn::mmio::write32(uart_thr, character);
  wait_holding_register_empty();
}

}  // namespace

extern "C" const char thre_console_message[] = "THRE";

extern "C" [[noreturn]] void boot_main(uint32_t, uint32_t, uint32_t, uint32_t) {
  for (const char* c = thre_console_message; *c != '\0'; ++c) thre_put_char(static_cast<unsigned char>(*c));
  for (;;) __asm__ volatile("");
}
