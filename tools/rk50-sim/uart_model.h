// The SoC's first UART as the loader sees it: a transmitter that stays busy for a number of
// line-status polls after each byte, and a record of every access the loader must not make.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace rk50 {

inline constexpr uint32_t uart_physical_page = 0x1E000000u;
inline constexpr uint32_t uart_page_size = 0x1000u;
inline constexpr uint32_t uart_register_offset = 0xC00u;  // register 0 within the page
inline constexpr uint32_t uart_thr = 0xC00u;               // transmit holding register
inline constexpr uint32_t uart_lsr = 0xC14u;               // line status register
inline constexpr uint32_t lsr_thr_empty = 1u << 5;
inline constexpr uint32_t lsr_transmitter_empty = 1u << 6;

struct uart_violation {
  enum class kind : uint8_t { store_while_busy, other_register, not_32_bit, not_kseg1 };
  kind what;
  uint32_t pc;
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

  bool transmitter_busy() const { return busy_polls_ > 0; }
  const std::string& console() const { return console_; }
  const std::vector<uart_violation>& violations() const { return violations_; }
  uint64_t lsr_loads() const { return lsr_loads_; }

 private:
  uint32_t delay_;
  std::function<void(char)> sink_;
  uint32_t busy_polls_ = 0;
  std::string console_;
  std::vector<uart_violation> violations_;
  uint64_t lsr_loads_ = 0;
};

}  // namespace rk50
