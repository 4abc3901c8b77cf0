// summarize(): a sweep is 0x15 then 0x10 on each line, each line 32 bytes above the one before,
// up to a SYNC or the end of the trace; every event that breaks this is an order violation.
#include <gtest/gtest.h>

#include <vector>

#include "processor.h"
#include "trace.h"

namespace {

using rk50::trace_event;

// A multiple of 32, so A + 32 * i is the start of a line, and A + 4 or A + 28 lies within the
// first one.
constexpr uint32_t A = 0x82000000u;

// The first number is fixed in each of these helpers, so the cases differ only in the operations,
// their operands and the order of events.
trace_event wb(uint32_t address) {
  return {0x82000100u, rk50::cache_op{vorn::mips::cache_d_hit_writeback_invalidate, address}};
}
trace_event inv(uint32_t address) { return {0x82000104u, rk50::cache_op{vorn::mips::cache_i_hit_invalidate, address}}; }
trace_event op(uint32_t operation, uint32_t address) { return {0x82000108u, rk50::cache_op{operation, address}}; }
trace_event sync() { return {0x8200010Cu, rk50::sync_op{0}}; }
trace_event mtc0(uint32_t reg, uint32_t value) { return {0x82000000u, rk50::cp0_write{reg, 0, value}}; }
trace_event ehb() { return {0x82000110u, rk50::hazard_barrier{}}; }

// A correct sweep over LINES lines from FIRST.
std::vector<trace_event> sweep(uint32_t first, uint32_t lines) {
  // Gives two events for each line, 0x15 then 0x10: sweep(A, 2) is wb(A), inv(A), wb(A + 32),
  // inv(A + 32). Line i therefore sits at indices 2i and 2i + 1, which the swap test below relies
  // on.
  std::vector<trace_event> events;
  for (uint32_t i = 0; i < lines; ++i) {
    events.push_back(wb(first + 32 * i));
    events.push_back(inv(first + 32 * i));
  }
  return events;
}

std::vector<trace_event> join(std::initializer_list<std::vector<trace_event>> parts) {
  std::vector<trace_event> events;
  for (const auto& part : parts) events.insert(events.end(), part.begin(), part.end());
  return events;
}

struct summary_case {
  const char* name;
  std::vector<trace_event> trace;
  // count is of cache operations and not of lines, so one swept line gives 2; SYNCs and CP0 writes
  // have their own totals and hazard barriers are in none.
  uint64_t count, violations, syncs, cp0_writes;
  // Start of the line of the first and of the last cache operation in trace order, not the lowest
  // and highest: the descending case expects A + 32 and then A. Both are 0 without a cache
  // operation.
  uint32_t first, last;
};

class TraceSummary : public ::testing::TestWithParam<summary_case> {};

TEST_P(TraceSummary, CountsLinesAndOrderViolations) {
  const auto& c = GetParam();
  const auto s = rk50::summarize(c.trace);
  EXPECT_EQ(s.count, c.count);
  EXPECT_EQ(s.order_violations, c.violations);
  EXPECT_EQ(s.syncs, c.syncs);
  EXPECT_EQ(s.cp0_writes, c.cp0_writes);
  EXPECT_EQ(s.first, c.first);
  EXPECT_EQ(s.last, c.last);
}

// One mistake counts once where the sweep can pick up again: a skipped line gives 1, and so does a
// lone 0x17 between two good lines. A SYNC between the two operations gives 2, one for the
// write-back left open at the SYNC and one for the invalidate that then has none before it.
const summary_case summary_cases[] = {
    {"Empty", {}, 0, 0, 0, 0, 0, 0},
    {"SyncAlone", {sync()}, 0, 0, 1, 0, 0, 0},
    {"Cp0WritesAlone", {mtc0(18, 0), mtc0(19, 0), mtc0(13, 0)}, 0, 0, 0, 3, 0, 0},
    {"OneLineThenSync", join({sweep(A, 1), {sync()}}), 2, 0, 1, 0, A, A},
    {"StartupSweepThenSync", join({sweep(A, 1000), {sync()}}), 2000, 0, 1, 0, A, A + 32 * 999},
    {"CompleteSweepWithoutSync", sweep(A, 3), 6, 0, 0, 0, A, A + 64},
    {"AddressesWithinTheLine", {wb(A + 4), inv(A + 28), wb(A + 33), inv(A + 63)}, 4, 0, 0, 0, A, A + 32},
    {"Cp0WriteInsideASweep", join({{wb(A), mtc0(12, 0x10000000u), inv(A)}, sweep(A + 32, 1)}), 4, 0, 0, 1, A, A + 32},
    {"TwoSweepsEachClosedBySync", join({sweep(A, 2), {sync()}, sweep(0x80001000u, 2), {sync()}}), 8, 0, 2, 0, A,
     0x80001020u},
    {"InvalidateBeforeWriteback", {inv(A)}, 1, 1, 0, 0, A, A},
    {"WritebackNeverInvalidated", {wb(A)}, 1, 1, 0, 0, A, A},
    {"LastLineNotInvalidatedBeforeSync", join({sweep(A, 2), {wb(A + 64), sync()}}), 5, 1, 1, 0, A, A + 64},
    {"InvalidateOnAnotherLine", {wb(A), inv(A + 32)}, 2, 1, 0, 0, A, A + 32},
    {"LineSkipped", join({sweep(A, 1), sweep(A + 64, 1)}), 4, 1, 0, 0, A, A + 64},
    {"LineRepeated", join({sweep(A, 1), sweep(A, 1)}), 4, 1, 0, 0, A, A},
    {"Descending", join({sweep(A + 32, 1), sweep(A, 1)}), 4, 1, 0, 0, A + 32, A},
    {"SyncBetweenTheTwoOperations", {wb(A), sync(), inv(A)}, 2, 2, 1, 0, A, A},
    {"OtherOperation", {op(0x01, A)}, 1, 1, 0, 0, A, A},
    {"BarriersInsideASweep", join({{ehb(), wb(A), ehb(), inv(A)}, sweep(A + 32, 1), {ehb(), sync()}}), 4, 0, 1, 0, A,
     A + 32},
    // A line written back while the line before still awaits its instruction invalidate.
    {"WritebackWhilePreviousLineAwaitsInvalidate", {wb(A), wb(A + 32), inv(A + 32)}, 3, 1, 0, 0, A, A + 32},
    {"InvalidateMissingInsideASweep", join({sweep(A, 1), {wb(A + 32)}, sweep(A + 64, 1)}), 5, 1, 0, 0, A, A + 64},
    {"SecondaryCacheOperationInASweep", join({sweep(A, 1), {op(0x17, A + 32)}, sweep(A + 64, 1)}), 5, 1, 0, 0, A,
     A + 64},
};

INSTANTIATE_TEST_SUITE_P(Trace, TraceSummary, ::testing::ValuesIn(summary_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A sweep with any one of its cache operations left out, or any one doubled, is not a correct
// sweep.
TEST(TraceSummary, EveryDroppedOrRepeatedOperationIsReported) {
  const auto whole = join({sweep(A, 4), {sync()}});
  ASSERT_EQ(rk50::summarize(whole).order_violations, 0u);
  // The bound stops before the last event, the SYNC: a sweep may end without one, so leaving it
  // out is no violation.
  for (size_t i = 0; i + 1 < whole.size(); ++i) {
    auto dropped = whole;
    dropped.erase(dropped.begin() + static_cast<std::ptrdiff_t>(i));
    EXPECT_GT(rk50::summarize(dropped).order_violations, 0u) << "event " << i << " left out";
    auto doubled = whole;
    // Inserting before position i puts the copy next to the original, as in wb, wb, inv for i = 0.
    doubled.insert(doubled.begin() + static_cast<std::ptrdiff_t>(i), whole[i]);
    EXPECT_GT(rk50::summarize(doubled).order_violations, 0u) << "event " << i << " twice";
  }
}

TEST(TraceSummary, OneSwappedPairIsReported) {
  auto trace = sweep(A, 3);
  std::swap(trace[2], trace[3]);  // line 1: 0x10 before 0x15
  EXPECT_GT(rk50::summarize(trace).order_violations, 0u);
  // Swapping back restores the sweep, which shows that the order alone caused the report.
  std::swap(trace[2], trace[3]);
  EXPECT_EQ(rk50::summarize(trace).order_violations, 0u);
}

}  // namespace
