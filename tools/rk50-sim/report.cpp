/*
 * Builds the report's JSON text by appending to one string, in a fixed key order. report_json
 * reads the finished run's result and the board's console, trace and violation lists, and passes
 * text through quoted and words through hex_word so that each lands as a JSON string.
 */
#include "report.h"

#include <cstdio>

namespace rk50 {

namespace {

// JSON has no hexadecimal numbers, so words become strings; quotes, 0x, eight digits and the
// terminator take 13 of the 16 bytes.
std::string hex_word(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "\"0x%08x\"", value);
  return text;
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

std::string report_json(const board& machine, const run_result& result, bool instructions_counted) {
  std::string out = "{\n";
  out += "  \"outcome\": " + quoted(outcome_name(result.how)) + ",\n";
  out += "  \"pc\": " + hex_word(result.pc) + ",\n";
  if (!result.fault.empty()) out += "  \"fault\": " + quoted(result.fault) + ",\n";

  const auto& r = result.gpr;
  out += "  \"registers\": {\"a0\": " + hex_word(r[4]) + ", \"a1\": " + hex_word(r[5]) +
         ", \"a2\": " + hex_word(r[6]) + ", \"a3\": " + hex_word(r[7]) + ", \"sp\": " + hex_word(r[29]) +
         ", \"ra\": " + hex_word(r[31]) + ", \"status\": " + hex_word(result.status) + "},\n";

  // Console bytes go out in hexadecimal, two digits each, because they need not be valid text: OK
  // and a newline give 4f4b0a.
  out += "  \"console\": \"";
  for (const char c : machine.console()) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(c));
    out += pair;
  }
  out += "\",\n";

  const cache_summary summary = summarize(machine.trace());
  out += "  \"cache_ops\": {\"count\": " + std::to_string(summary.count) + ", \"first\": " +
         hex_word(summary.first) + ", \"last\": " + hex_word(summary.last) +
         ", \"order_violations\": " + std::to_string(summary.order_violations) + "},\n";
  out += "  \"syncs\": " + std::to_string(summary.syncs) + ",\n";

  out += "  \"cp0_writes\": [";
  const char* separator = "";
  for (const auto& event : machine.trace()) {
    if (event.what != trace_event::kind::mtc0) continue;
    out += std::string(separator) + "{\"register\": " + std::to_string(event.op) + ", \"select\": " +
           std::to_string(event.sel) + ", \"value\": " + hex_word(event.value) + "}";
    separator = ", ";
  }
  out += "],\n";

  out += "  \"uart_violations\": [";
  separator = "";
  for (const auto& v : machine.uart_violations()) {
    out += std::string(separator) + "{\"kind\": " + quoted(violation_name(v.what)) + ", \"pc\": " +
           hex_word(v.pc) + ", \"address\": " + hex_word(v.address) + ", \"size\": " +
           std::to_string(v.size) + ", \"store\": " + (v.store ? "true" : "false") + "}";
    separator = ", ";
  }
  out += "],\n";

  out += "  \"write_violations\": {\"count\": " + std::to_string(machine.write_violation_count()) +
         ", \"first\": [";
  separator = "";
  for (const auto& v : machine.write_violations()) {
    out += std::string(separator) + "{\"pc\": " + hex_word(v.pc) + ", \"address\": " +
           hex_word(v.address) + ", \"size\": " + std::to_string(v.size) + "}";
    separator = ", ";
  }
  out += "]},\n";

  // The key is present either way; null tells a run without counting from a count of 0. It is the
  // last member, so it alone ends without a comma.
  if (instructions_counted) {
    out += "  \"instructions\": {\"total\": " + std::to_string(result.instructions) + ", \"ranges\": {";
    separator = "";
    for (const auto& [name, count] : result.instructions_by_range) {
      out += std::string(separator) + quoted(name) + ": " + std::to_string(count);
      separator = ", ";
    }
    out += "}}\n";
  } else {
    out += "  \"instructions\": null\n";
  }
  return out + "}\n";
}

}  // namespace rk50
