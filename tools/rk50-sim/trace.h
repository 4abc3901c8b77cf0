// The record of the loader's cache maintenance, barriers and coprocessor 0 writes, in execution
// order. Each kind of event has its own fields.
#pragma once

#include <cstdint>
#include <span>
#include <variant>

namespace rk50 {

// CACHE: the operation and the effective address it was given.
struct cache_op {
  uint32_t operation;
  uint32_t address;
};
// SYNC with its stype.
struct sync_op {
  uint32_t stype;
};
// MTC0: the register, its select and the value written.
struct cp0_write {
  uint32_t reg;
  uint32_t select;
  uint32_t value;
};
// EHB, the execution hazard barrier.
struct hazard_barrier {};

struct trace_event {
  uint32_t pc;
  std::variant<cache_op, sync_op, cp0_write, hazard_barrier> what;

  template <class Kind>
  bool is() const {
    return std::holds_alternative<Kind>(what);
  }
  // The event's fields if it is of that kind, else null.
  template <class Kind>
  const Kind* get() const {
    return std::get_if<Kind>(&what);
  }
};

// The cache operations at a glance. A sweep runs up to a SYNC (or the end): each line gets the
// data cache's write-back then the instruction cache's invalidate on the same address, each line
// one cache line above the one before. Every event that breaks this is an order violation.
struct cache_summary {
  uint64_t count = 0;
  uint32_t first = 0;  // line address of the first and the last operation
  uint32_t last = 0;
  uint64_t order_violations = 0;
  uint64_t syncs = 0;
  uint64_t cp0_writes = 0;
};
cache_summary summarize(std::span<const trace_event> trace);

}  // namespace rk50
