#include "uart.h"

#include "memory_map.h"

namespace standin {
namespace {

constexpr uint32_t uart_thr = vorn::uart_register(vorn::uart::reg_thr);
constexpr uint32_t uart_lsr = vorn::uart_register(vorn::uart::reg_lsr);

volatile uint32_t& reg(uint32_t address) { return *reinterpret_cast<volatile uint32_t*>(address); }

void wait_transmitter_empty() {
  while ((reg(uart_lsr) & vorn::uart::lsr_temt) == 0) {
  }
}

}  // namespace

void put_char(uint32_t c) {
  wait_transmitter_empty();
  reg(uart_thr) = c;
  wait_transmitter_empty();
}

void put_text(const char* text) {
  while (*text) put_char(static_cast<uint8_t>(*text++));
}

void put_hex(uint32_t value) {
  // Goes from the top nibble down and keeps leading zeros: 0x1f prints as 0000001f.
  for (int shift = 28; shift >= 0; shift -= 4) put_char("0123456789abcdef"[(value >> shift) & 0xFu]);
}

}  // namespace standin
