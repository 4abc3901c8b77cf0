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
#include "numbers.h"

namespace {

// Instruction words of the programs below.
constexpr uint32_t nop = 0x00000000u;
constexpr uint32_t lui_t1_8010 = 0x3C098010u;   // lui t1, 0x8010
constexpr uint32_t ori_t1_2 = 0x35290002u;      // ori t1, t1, 2
constexpr uint32_t addiu_t1_2 = 0x25290002u;    // addiu t1, t1, 2
constexpr uint32_t addiu_t1_4 = 0x25290004u;    // addiu t1, t1, 4
constexpr uint32_t lw_t0_t1 = 0x8D280000u;      // lw t0, 0(t1)
constexpr uint32_t lw_t2_t1 = 0x8D2A0000u;      // lw t2, 0(t1)
constexpr uint32_t sw_t0_t1 = 0xAD280000u;      // sw t0, 0(t1)
constexpr uint32_t lui_t1_9000 = 0x3C099000u;   // lui t1, 0x9000: physical 0x10000000, past RAM
constexpr uint32_t lui_t0_7fff = 0x3C087FFFu;   // lui t0, 0x7FFF
constexpr uint32_t ori_t0_ffff = 0x3508FFFFu;   // ori t0, t0, 0xFFFF
constexpr uint32_t addi_t0_1 = 0x21080001u;     // addi t0, t0, 1
constexpr uint32_t teq_zero_zero = 0x00000034u; // teq zero, zero
constexpr uint32_t break_0 = 0x0000000Du;
constexpr uint32_t syscall_0 = 0x0000000Cu;
constexpr uint32_t reserved = 0xFC000000u;      // opcode 0x3F: reserved in MIPS32
constexpr uint32_t b_plus_1 = 0x10000001u;      // b to the word after the delay slot
constexpr uint32_t halt = 0x1000FFFFu;          // b .

constexpr uint32_t base = 0x80001000u;  // where the firmware loads and enters the segment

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

std::vector<uint8_t> bytes_of(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> bytes;
  for (const uint32_t word : words) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
  }
  return bytes;
}

class BoardFault : public testing::TestWithParam<fault_case> {};

TEST_P(BoardFault, NamesTheExceptionAndTheInstruction) {
  const auto& c = GetParam();
  rk50::board_config config;
  config.max_instructions = 10'000;  // a fault not raised ends as "limit", not in a hang
  const auto boot = board_test::run_image(vorn::build_boot_image(bytes_of(c.program)), config);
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
  std::vector<uint32_t> program{0x240803E8u,  // addiu t0, zero, 1000
                                0x2508FFFFu,  // addiu t0, t0, -1
                                0x1500FFFEu,  // bnez t0, back one
                                nop,          lui_t1_8010, lw_t0_t1, addiu_t1_2, lw_t2_t1, halt};
  const auto boot = board_test::run_image(vorn::build_boot_image(bytes_of(program)));
  EXPECT_EQ(boot.result.how, rk50::outcome::fault);
  EXPECT_EQ(vorn::hex(boot.result.pc), vorn::hex(base + 4 * 7));
  EXPECT_EQ(boot.result.exception_code, 4u);
}

}  // namespace
