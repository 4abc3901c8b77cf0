// The SoC's first UART as the loader sees it: the transmitter of a 16550, timed in line-status
// polls, and a record of every access the loader must not make.
//
// After a store to THR, THRE (the holding register can take a character) reads 0 for `delay`
// polls while the character moves to the shift register, then 1; TEMT (holding and shift register
// empty) reads 0 for `delay` polls more, then 1.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "memory_map.h"
#include "ram_address.h"

namespace rk50 {

// The UART's page, mapped as one MMIO region of Unicorn's page size, and the offsets of its
// registers within the page.
inline constexpr uint32_t uart_page_size = page_size;
inline constexpr uint32_t uart_physical_page = vorn::uart_physical & ~(uart_page_size - 1);
constexpr uint32_t uart_offset(uint32_t index) {
  return vorn::uart_physical - uart_physical_page + vorn::uart_register_spacing * index;
}
inline constexpr uint32_t uart_thr = uart_offset(vorn::uart::reg_thr);
inline constexpr uint32_t uart_lsr = uart_offset(vorn::uart::reg_lsr);

struct uart_violation {
  enum class kind : uint8_t { store_while_busy, other_register, not_32_bit, not_kseg1, busy_at_end };
  kind what;
  uint32_t pc;       // the instruction that made the access (busy_at_end: the last store to THR)
  uint32_t address;  // the virtual address accessed
  uint32_t size;
  bool store;
};
const char* violation_name(uart_violation::kind what);

class uart_model {
 public:
  explicit uart_model(uint32_t delay_polls, std::function<void(char)> sink = {})
      : delay_(delay_polls), sink_(std::move(sink)) {}

  // The device: offset within the UART page.
  uint32_t load(uint32_t offset);
  void store(uint32_t offset, uint32_t value);

  // The rules, checked for every access with its virtual address before the device sees it.
  void check(uint32_t pc, uint32_t address, uint32_t size, bool store);
  // The run is over: a character still being sent is a violation of its store.
  void finish();

  bool holding_register_busy() const { return sending_ && polls_ < delay_; }      // THRE reads 0
  bool transmitter_busy() const { return sending_ && polls_ < 2 * uint64_t{delay_}; }  // TEMT reads 0
  const std::string& console() const { return console_; }
  const std::vector<uart_violation>& violations() const { return violations_; }
  uint64_t lsr_loads() const { return lsr_loads_; }

 private:
  uint32_t delay_;
  std::function<void(char)> sink_;
  bool sending_ = false;
  uint64_t polls_ = 0;  // LSR loads since the last store to THR
  uint32_t last_store_pc_ = 0;
  uint32_t last_store_address_ = 0;
  std::string console_;
  std::vector<uart_violation> violations_;
  uint64_t lsr_loads_ = 0;
};

}  // namespace rk50
