// Faults on the emulated board as the processor reports them: the MIPS exception by its Cause code
// and name, at the address of the instruction that raised it, also when that instruction lies in
// a branch's delay slot or behind other loads of the same translation block; and an access to an
// address where the board has nothing, at the instruction that made it.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "boot_image.h"
#include "mips_programs.h"
#include "numbers.h"

namespace {

using namespace vorn::test::mips;

constexpr uint32_t base = vorn::kernel_load_address;  // where the firmware loads and enters the segment

struct fault_case {
  const char* name;
  std::vector<uint32_t> program;
  uint32_t at;                  // index of the faulting instruction
  std::optional<uint32_t> code; // Cause.ExcCode; none for an unmapped access
  const char* what;             // the fault's description, before its place
};

const fault_case fault_cases[] = {
    {"ReservedInstruction", {nop, nop, reserved, halt}, 2, 10, "exception 10 (reserved instruction)"},
    {"Break", {nop, nop, break_0, halt}, 2, 9, "exception 9 (breakpoint)"},
    {"SystemCall", {nop, syscall_0, halt}, 1, 8, "exception 8 (system call)"},
    {"BreakInADelaySlot", {nop, b_plus_1, break_0, halt}, 2, 9, "exception 9 (breakpoint)"},
    {"MisalignedLoad", {lui_t1_8010, ori_t1_2, nop, lw_t0_t1, halt}, 3, 4, "exception 4 (address error on load or fetch)"},
    {"MisalignedStore", {lui_t1_8010, ori_t1_2, nop, sw_t0_t1, halt}, 3, 5, "exception 5 (address error on store)"},
    // The first load ran with the aligned address; the pointer then moved by two.
    {"MisalignedLoadBehindAGoodOne", {lui_t1_8010, lw_t0_t1, addiu_t1_2, lw_t2_t1, halt}, 3, 4,
     "exception 4 (address error on load or fetch)"},
    // Misaligned from the start: the first of two loads through it faults.
    {"FirstOfTwoMisalignedLoads", {lui_t1_8010, ori_t1_2, lw_t0_t1, addiu_t1_4, lw_t2_t1, halt}, 2, 4,
     "exception 4 (address error on load or fetch)"},
    {"Overflow", {lui_t0_7fff, ori_t0_ffff, nop, addi_t0_1, halt}, 3, 12, "exception 12 (arithmetic overflow)"},
    {"Trap", {nop, nop, teq_zero_zero, halt}, 2, 13, "exception 13 (trap)"},
    {"UnmappedLoad", {lui_t1_9000, nop, lw_t0_t1, halt}, 2, std::nullopt,
     "unmapped load of 4 bytes at 0x90000000 by the instruction"},
};

class BoardFault : public testing::TestWithParam<fault_case> {};

TEST_P(BoardFault, NamesTheExceptionAndTheInstruction) {
  const auto& c = GetParam();
  rk50::board_config config;
  config.max_instructions = 10'000;  // a fault not raised ends as "limit", not in a hang
  const auto boot = board_test::run_image(vorn::build_boot_image(program_bytes({c.program})), config);
  const uint32_t pc = base + 4 * c.at;
  EXPECT_EQ(boot.result.how, rk50::outcome::fault) << rk50::outcome_name(boot.result.how);
  EXPECT_EQ(vorn::hex(boot.result.pc), vorn::hex(pc));
  EXPECT_EQ(boot.result.exception_code, c.code);
  EXPECT_EQ(boot.result.fault, std::string(c.what) + " at " + vorn::hex(pc)) << boot.result.fault;
}

INSTANTIATE_TEST_SUITE_P(Faults, BoardFault, testing::ValuesIn(fault_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BoardFault, DeepInARun) {
  // The same misaligned load deep in a run: a few thousand blocks first.
  const auto program = program_bytes({count_down, {lui_t1_8010, lw_t0_t1, addiu_t1_2, lw_t2_t1, halt}});
  const auto boot = board_test::run_image(vorn::build_boot_image(program));
  EXPECT_EQ(boot.result.how, rk50::outcome::fault);
  EXPECT_EQ(vorn::hex(boot.result.pc), vorn::hex(base + 4 * 7));
  EXPECT_EQ(boot.result.exception_code, 4u);
}

}  // namespace
