// The UART's transmit side. Board only: the port is reached through KSEG1, uncached, so every
// poll and every store reaches the device in program order.
#include "console.h"
#include "memory_map.h"
#include "mmio.h"

namespace {

constexpr uint32_t uart_thr = vorn::uart_register(vorn::uart::reg_thr);
constexpr uint32_t uart_lsr = vorn::uart_register(vorn::uart::reg_lsr);

// TEMT, not THRE: the holding register and the shift register both empty, so that the last
// character is fully out.
void wait_transmitter_empty() {
  while ((vorn::mmio::read32(uart_lsr) & vorn::uart::lsr_temt) == 0) {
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
