/*
 * Walks the trace once as a small state machine: awaiting_invalidate marks a written-back line
 * still owed its instruction-cache invalidate, and line holds the last address. Writebacks at
 * 0x1000 and 0x1020, each followed by its invalidate, count no violation; a jump from 0x1000 to
 * 0x1040 counts one.
 */
#include "trace.h"

namespace rk50 {

cache_summary summarize(std::span<const trace_event> trace) {
  cache_summary summary;
  bool in_sweep = false;       // a line of the current sweep has been written back
  bool awaiting_invalidate = false;
  uint32_t line = 0;
  for (const auto& event : trace) {
    switch (event.what) {
      case trace_event::kind::mtc0:
        ++summary.cp0_writes;
        break;
      case trace_event::kind::sync:
        ++summary.syncs;
        if (awaiting_invalidate) ++summary.order_violations;
        in_sweep = awaiting_invalidate = false;
        break;
      case trace_event::kind::cache: {
        const uint32_t address = event.value & ~31u;
        if (summary.count == 0) summary.first = address;
        summary.last = address;
        ++summary.count;
        if (event.op == cache_data_writeback_invalidate && !awaiting_invalidate &&
            (!in_sweep || address == line + 32)) {
          awaiting_invalidate = true;
        } else if (event.op == cache_instruction_invalidate && awaiting_invalidate &&
                   address == line) {
          awaiting_invalidate = false;
        } else {
          ++summary.order_violations;
          // Resumes from the offending event, so a writeback opens a new pair and one skipped line
          // counts only once.
          awaiting_invalidate = event.op == cache_data_writeback_invalidate;
        }
        in_sweep = true;
        line = address;
        break;
      }
    }
  }
  // A trace that ends with a pair half done counts as a violation, as at a SYNC.
  if (awaiting_invalidate) ++summary.order_violations;
  return summary;
}

}  // namespace rk50
