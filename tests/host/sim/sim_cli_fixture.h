// The rk50-sim command-line tests' fixture: a private directory and rk50-sim run on its files.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli.h"
#include "elf_cases.h"
#include "test_support.h"

namespace sim_test {

using rk50::exit_bad_image;
using rk50::exit_done;
using rk50::exit_halt;
using rk50::exit_usage;
constexpr int exit_fault_or_limit = rk50::exit_fault;

class Rk50SimCli : public ::testing::Test, protected vorn::test::tool_dir {
 protected:
  vorn::test::run_result sim(const std::vector<std::string>& args) const { return run_tool(VORN_RK50_SIM, args); }
  std::vector<std::string> sim_command(const std::vector<std::string>& args) const {
    return command(VORN_RK50_SIM, args);
  }
};

// No signal, no sanitizer report: whatever the input, the tool ends by itself.
inline void expect_no_crash(const vorn::test::run_result& r) {
  EXPECT_LT(r.status, 128) << "ended by signal " << r.status - 128 << "\n" << r.err;
  EXPECT_FALSE(contains(r.err, "AddressSanitizer")) << r.err;
  EXPECT_FALSE(contains(r.err, "runtime error")) << r.err;
  EXPECT_FALSE(contains(r.err, "LeakSanitizer")) << r.err;
}

}  // namespace sim_test
