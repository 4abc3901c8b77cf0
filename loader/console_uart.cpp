// The UART's transmit side. Board only: the port is reached through KSEG1, uncached, so every
// poll and every store reaches the device in program order.
#include "console.h"
#include "mmio.h"

namespace {

constexpr uint32_t kseg1_base = 0xA0000000u;
constexpr uint32_t uart_base = kseg1_base + 0x1E000C00u;
constexpr uint32_t uart_thr = uart_base + 4 * 0;  // transmit holding register
constexpr uint32_t uart_lsr = uart_base + 4 * 5;  // line status register
// TEMT: holding register and shift register both empty, i.e. the last character is fully out.
constexpr uint32_t lsr_transmitter_empty = 0x40u;

void wait_transmitter_empty() {
  while ((vorn::mmio::read32(uart_lsr) & lsr_transmitter_empty) == 0) {
  }
}

}  // namespace

extern "C" void uart_put_char(uint32_t character) {
  // Waiting before the store lets whatever the firmware sent last drain; waiting after it means
  // the character is on the line when we return, so the transmitter never holds two of ours.
  wait_transmitter_empty();
  vorn::mmio::write32(uart_thr, character);
  wait_transmitter_empty();
}
