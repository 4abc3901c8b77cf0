/*
 * Reduces a trace to counts in one pass, using a small state machine that remembers the last line
 * touched and whether its invalidate is still due.
 */
#include "trace.h"

#include "processor.h"

namespace rk50 {

cache_summary summarize(std::span<const trace_event> trace) {
  using vorn::mips::cache_line_size;
  cache_summary summary;
  bool in_sweep = false;  // a line of the current sweep has been written back
  bool awaiting_invalidate = false;
  uint32_t line = 0;
  for (const auto& event : trace) {
    if (event.is<cp0_write>()) {
      ++summary.cp0_writes;
    } else if (event.is<sync_op>()) {
      ++summary.syncs;
      if (awaiting_invalidate) ++summary.order_violations;
      in_sweep = awaiting_invalidate = false;
    } else if (const auto* op = event.get<cache_op>()) {
      const uint32_t address = op->address & ~(cache_line_size - 1);
      if (summary.count == 0) summary.first = address;
      summary.last = address;
      ++summary.count;
      const bool writeback = op->operation == vorn::mips::cache_d_hit_writeback_invalidate;
      const bool invalidate = op->operation == vorn::mips::cache_i_hit_invalidate;
      // Opens a pair: the first line of a sweep may be anywhere, but a later one must directly
      // follow the line before.
      if (writeback && !awaiting_invalidate && (!in_sweep || address == line + cache_line_size)) {
        awaiting_invalidate = true;
      } else if (invalidate && awaiting_invalidate && address == line) {
        awaiting_invalidate = false;
      } else {
        ++summary.order_violations;
        // A misplaced write-back still opens a pair on its own line, so one slip is not counted
        // again at its invalidate.
        awaiting_invalidate = writeback;
      }
      in_sweep = true;
      line = address;
    }
  }
  // The trace may end between a write-back and its invalidate.
  if (awaiting_invalidate) ++summary.order_violations;
  return summary;
}

}  // namespace rk50
