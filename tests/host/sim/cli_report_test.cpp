// rk50-sim's --report read back as JSON: for each way a run ends, the outcome, where it ended,
// the fault, the registers, the console and the instruction counts, as the exit status says.
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "boot_image.h"
#include "mips_programs.h"
#include "numbers.h"
#include "sim_cli_fixture.h"

namespace {

using namespace sim_test;
using namespace vorn::test::mips;
using json = nlohmann::json;

struct outcome_case {
  const char* name;
  std::vector<uint8_t> program;  // loaded at 0x80001000 unless the options say otherwise
  std::vector<std::string> options;
  int status;
  const char* outcome;
  uint32_t pc;
  std::optional<std::string> fault = {};
  std::string console = {};  // hex, as the report has it
  // Instructions counted: at least those that surely ran (the counter takes whole blocks).
  uint64_t ran = 0;
  std::optional<uint64_t> limit = {};

  friend void PrintTo(const outcome_case& c, std::ostream* out) { *out << c.name; }
};

const outcome_case outcome_cases[] = {
    {"HandOff", program_bytes({jump_to_kernel}), {"--load-address", "0x82000000"}, exit_done, "handoff",
     0x80001000u, std::nullopt, "", 4},
    {"Halt", program_bytes({{halt, nop}}), {}, exit_halt, "halt", 0x80001000u, std::nullopt, "", 1},
    {"HaltAfterAConsoleByte", program_bytes({console_byte, {halt, nop}}), {}, exit_halt, "halt", 0x8000100Cu,
     std::nullopt, "a5", 4},
    {"Fault", program_bytes({{nop, nop, reserved, halt}}), {}, exit_fault_or_limit, "fault", 0x80001008u,
     "exception 10 (reserved instruction) at 0x80001008", "", 2},
    // A first block of four instructions, then rounds of three, up to the limit.
    {"InstructionLimit", program_bytes({count_down, {halt, nop}}), {"--max-instructions", "100"},
     exit_fault_or_limit, "limit", 0x80001004u, std::nullopt, "", 100, 100},
    {"StopPoint", program_bytes({{nop, nop, halt, nop}}), {"--stop-at", "0x80001004"}, exit_done, "stopped",
     0x80001004u, std::nullopt, "", 1},
};

class Rk50SimReport : public Rk50SimCli, public ::testing::WithParamInterface<outcome_case> {
 protected:
  json report_of(const std::vector<std::string>& extra, int status) {
    const auto& c = GetParam();
    std::vector<std::string> args{"@image", "--report", "@report.json", "--args", "0x11,0x22,0x33,0x44"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), extra.begin(), extra.end());
    const auto r = sim(args);
    expect_no_crash(r);
    EXPECT_EQ(r.status, status) << r.err;
    const auto bytes = read("report.json");
    return json::parse(bytes.begin(), bytes.end());
  }
};

TEST_P(Rk50SimReport, SaysHowTheRunEnded) {
  const auto& c = GetParam();
  write("image", vorn::build_boot_image(c.program));
  const json report = report_of({}, c.status);

  EXPECT_EQ(report["outcome"], c.outcome);
  EXPECT_EQ(report["pc"], vorn::hex(c.pc));
  if (c.fault) {
    EXPECT_EQ(report["fault"], *c.fault);
  } else {
    EXPECT_FALSE(report.contains("fault")) << report.dump();
  }
  const json& registers = report["registers"];
  EXPECT_EQ(registers["a0"], "0x00000011");
  EXPECT_EQ(registers["a1"], "0x00000022");
  EXPECT_EQ(registers["a2"], "0x00000033");
  EXPECT_EQ(registers["a3"], "0x00000044");
  EXPECT_EQ(registers["status"], "0x10000000") << "CU0 only, as the firmware leaves it";
  EXPECT_EQ(report["console"], c.console);
  EXPECT_TRUE(report["instructions"].is_null()) << "not counted";
}

TEST_P(Rk50SimReport, CountsInstructionsWhenAsked) {
  const auto& c = GetParam();
  write("image", vorn::build_boot_image(c.program));
  const json report = report_of({"--count-instructions"}, c.status);

  EXPECT_EQ(report["outcome"], c.outcome);
  const json& counted = report["instructions"];
  ASSERT_TRUE(counted.is_object()) << report.dump();
  ASSERT_TRUE(counted["total"].is_number_unsigned()) << counted.dump();
  const auto total = counted["total"].get<uint64_t>();
  EXPECT_GE(total, c.ran);
  if (c.limit) EXPECT_LE(total, *c.limit);
  EXPECT_TRUE(counted["ranges"].is_object()) << counted.dump();
}

INSTANTIATE_TEST_SUITE_P(Sim, Rk50SimReport, ::testing::ValuesIn(outcome_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
