// The record of the loader's cache maintenance and coprocessor 0 writes, in execution order.
#pragma once

#include <cstdint>
#include <span>

namespace rk50 {

struct trace_event {
  enum class kind : uint8_t { cache, sync, mtc0 };
  kind what;
  uint32_t pc;
  uint32_t op;     // cache: the operation (0x15, 0x10, ...); sync: stype; mtc0: register number
  uint32_t sel;    // mtc0: select; otherwise 0
  uint32_t value;  // cache: the effective address; mtc0: the value written; sync: 0
};

inline constexpr uint32_t cache_data_writeback_invalidate = 0x15;
inline constexpr uint32_t cache_instruction_invalidate = 0x10;

// The cache operations at a glance. A sweep runs up to a SYNC (or the end): each line gets
// 0x15 then 0x10 on the same address, each line 32 bytes above the one before. Every event
// that breaks this is an order violation.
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
