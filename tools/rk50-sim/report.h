// The run's report (--report) as one JSON object: how the run ended, the registers, the console,
// the trace at a glance, the violations and the instruction counts.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "run_result.h"
#include "trace.h"
#include "uart_model.h"

namespace rk50 {

struct run_report {
  const run_result& result;
  const std::string& console;
  std::span<const trace_event> trace;
  std::span<const uart_violation> uart_violations;
  uint64_t write_violation_count;
  std::span<const write_violation> write_violations;  // the first ones
  bool instructions_counted;
};

std::string report_json(const run_report& report);

}  // namespace rk50
