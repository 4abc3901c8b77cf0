/*
 * Simulates the transmitter with a flag and a poll count: a store to THR starts the sending, and
 * loads of LSR are what move time on. Breaches of the rules are recorded without changing what the
 * device does. For each store, check must run before store, which resets the poll count that check
 * reads.
 */
#include "uart_model.h"

#include "ram_address.h"

namespace rk50 {

const char* violation_name(uart_violation::kind what) {
  switch (what) {
    case uart_violation::kind::store_while_busy: return "store while busy";
    case uart_violation::kind::other_register: return "other register";
    case uart_violation::kind::not_32_bit: return "not a 32-bit access";
    case uart_violation::kind::not_kseg1: return "not through KSEG1";
    case uart_violation::kind::busy_at_end: return "busy at the end";
  }
  return "?";
}

// With a delay of 2, polls 1 and 2 after a store read 0, polls 3 and 4 read THRE only, and poll 5
// reads both bits and ends the sending.
uint32_t uart_model::load(uint32_t offset) {
  if (offset != uart_lsr) return 0;
  ++lsr_loads_;
  if (!sending_) return vorn::uart::lsr_thre | vorn::uart::lsr_temt;
  ++polls_;
  if (polls_ <= delay_) return 0;
  if (polls_ <= 2 * uint64_t{delay_}) return vorn::uart::lsr_thre;
  sending_ = false;
  return vorn::uart::lsr_thre | vorn::uart::lsr_temt;
}

void uart_model::store(uint32_t offset, uint32_t value) {
  if (offset != uart_thr) return;
  const char byte = static_cast<char>(value & 0xFFu);
  console_.push_back(byte);
  if (sink_) sink_(byte);
  sending_ = true;
  polls_ = 0;
}

void uart_model::check(uint32_t pc, uint32_t address, uint32_t size, bool is_store) {
  const auto record = [&](uart_violation::kind what) {
    violations_.push_back({what, pc, address, size, is_store});
  };
  if (!is_kseg1(address)) record(uart_violation::kind::not_kseg1);
  if (size != 4) record(uart_violation::kind::not_32_bit);
  const uint32_t offset = address & (uart_page_size - 1);
  if (is_store ? offset != uart_thr : offset != uart_lsr) {
    record(uart_violation::kind::other_register);
  } else if (is_store) {
    // The whole transmitter must be empty, not just the holding register: with a delay of 2, a
    // store after three polls is recorded although THRE has already read 1.
    if (transmitter_busy()) record(uart_violation::kind::store_while_busy);
    last_store_pc_ = pc;
    last_store_address_ = address;
  }
}

void uart_model::finish() {
  if (transmitter_busy()) {
    violations_.push_back({uart_violation::kind::busy_at_end, last_store_pc_, last_store_address_, 4, true});
  }
}

}  // namespace rk50
