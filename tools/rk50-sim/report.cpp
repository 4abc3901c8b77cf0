/*
 * Builds the JSON text of a finished run from a run_report, which only refers to the results, so
 * they must outlive the call. Fields go into an ordered object, so the order of the statements is
 * the order in the output. The trace is used twice: summarize reduces it to counts and order
 * violations, and a second pass lists its coprocessor 0 writes one by one.
 */
#include "report.h"

#include <nlohmann/json.hpp>

#include "numbers.h"

namespace rk50 {

namespace {

// Insertion order: the fields read in the order they are listed.
using json = nlohmann::ordered_json;

// Registers of the MIPS calling convention the report names.
constexpr size_t reg_a0 = 4, reg_sp = 29, reg_ra = 31;

// Writes two lower-case digits for each byte, high half first: "A\n" becomes 410a. The cast to
// unsigned char matters where char is signed, as a byte of 0x80 or more would otherwise give a
// negative index.
std::string console_hex(const std::string& console) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * console.size());
  for (const char c : console) {
    const auto byte = static_cast<unsigned char>(c);
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 15]);
  }
  return out;
}

}  // namespace

std::string report_json(const run_report& report) {
  const run_result& result = report.result;
  json out;
  out["outcome"] = outcome_name(result.how);
  out["pc"] = vorn::hex(result.pc);
  // The key is left out when there is no fault text, so a reader of the report must test for it.
  if (!result.fault.empty()) out["fault"] = result.fault;

  const auto& r = result.gpr;
  out["registers"] = {{"a0", vorn::hex(r[reg_a0])},     {"a1", vorn::hex(r[reg_a0 + 1])},
                      {"a2", vorn::hex(r[reg_a0 + 2])}, {"a3", vorn::hex(r[reg_a0 + 3])},
                      {"sp", vorn::hex(r[reg_sp])},     {"ra", vorn::hex(r[reg_ra])},
                      {"status", vorn::hex(result.status)}};
  out["console"] = console_hex(report.console);

  // With no cache operation in the trace, first and last stay 0, so they mean something only when
  // count is above 0.
  const cache_summary summary = summarize(report.trace);
  out["cache_ops"] = {{"count", summary.count},
                      {"first", vorn::hex(summary.first)},
                      {"last", vorn::hex(summary.last)},
                      {"order_violations", summary.order_violations}};
  out["syncs"] = summary.syncs;

  json writes = json::array();
  for (const auto& event : report.trace) {
    if (const auto* w = event.get<cp0_write>()) {
      writes.push_back({{"register", w->reg}, {"select", w->select}, {"value", vorn::hex(w->value)}});
    }
  }
  out["cp0_writes"] = std::move(writes);

  json uart = json::array();
  for (const auto& v : report.uart_violations) {
    uart.push_back({{"kind", violation_name(v.what)},
                    {"pc", vorn::hex(v.pc)},
                    {"address", vorn::hex(v.address)},
                    {"size", v.size},
                    {"store", v.store}});
  }
  out["uart_violations"] = std::move(uart);

  json first = json::array();
  for (const auto& v : report.write_violations) {
    first.push_back({{"pc", vorn::hex(v.pc)}, {"address", vorn::hex(v.address)}, {"size", v.size}});
  }
  // The count may exceed the length of the list, which holds only the first violations.
  out["write_violations"] = {{"count", report.write_violation_count}, {"first", std::move(first)}};

  if (report.instructions_counted) {
    json ranges = json::object();
    for (const auto& [name, count] : result.instructions_by_range) ranges[name] = count;
    out["instructions"] = {{"total", result.instructions}, {"ranges", std::move(ranges)}};
  } else {
    // Null sets a run that was not counted apart from one that counted 0 instructions.
    out["instructions"] = nullptr;
  }
  // Console bytes are hex, so that no byte needs escaping; names from an ELF file may still hold
  // bytes that are not UTF-8.
  return out.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace rk50
