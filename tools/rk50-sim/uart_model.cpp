/*
 * Simulates a transmitter whose busy time is counted in line-status polls: a stored byte sets the
 * count to delay_, and a status load lowers it by one until the ready bits show. check reads that
 * count without changing it, so it must run before the store it judges, which sets the count anew.
 */
#include "uart_model.h"

namespace rk50 {

const char* violation_name(uart_violation::kind what) {
  switch (what) {
    case uart_violation::kind::store_while_busy: return "store while busy";
    case uart_violation::kind::other_register: return "other register";
    case uart_violation::kind::not_32_bit: return "not a 32-bit access";
    case uart_violation::kind::not_kseg1: return "not through KSEG1";
  }
  return "?";
}

uint32_t uart_model::load(uint32_t offset) {
  if (offset != uart_lsr) return 0;
  ++lsr_loads_;
  // With a delay of 2, the two loads after a store return 0 and the third returns 0x60.
  if (busy_polls_ > 0) {
    --busy_polls_;
    return 0;
  }
  return lsr_thr_empty | lsr_transmitter_empty;
}

void uart_model::store(uint32_t offset, uint32_t value) {
  if (offset != uart_thr) return;
  const char byte = static_cast<char>(value & 0xFFu);
  console_.push_back(byte);
  if (sink_) sink_(byte);
  busy_polls_ = delay_;
}

void uart_model::check(uint32_t pc, uint32_t address, uint32_t size, bool is_store) {
  const auto record = [&](uart_violation::kind what) {
    violations_.push_back({what, pc, address, size, is_store});
  };
  if ((address & 0xE0000000u) != 0xA0000000u) record(uart_violation::kind::not_kseg1);
  if (size != 4) record(uart_violation::kind::not_32_bit);
  const uint32_t offset = address & (uart_page_size - 1);
  if (is_store ? offset != uart_thr : offset != uart_lsr) {
    record(uart_violation::kind::other_register);
  } else if (is_store && busy_polls_ > 0) {
    record(uart_violation::kind::store_while_busy);
  }
}

}  // namespace rk50
