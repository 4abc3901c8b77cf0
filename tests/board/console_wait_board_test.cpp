// A console that waits for THRE where the loader's waits for TEMT, on the emulated board: its
// stores find the last character still on the line, and the run ends with one on it, each a
// violation of its store instruction. The loader's own console, waiting for TEMT, shows none of
// this (the print and boot board tests).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "elf_file.h"
#include "lzma_pack.h"
#include "memory_map.h"

namespace {

using vkind = rk50::uart_violation::kind;

const vorn::composed_image& thre_console_image() {
  static const vorn::composed_image image = [] {
    const std::vector<uint8_t> kernel{'v', 'o', 'r', 'n'};
    return board_test::compose_program(vorn::pack_kernel(kernel, {}), VORN_THRE_CONSOLE_PROGRAM_OBJECT);
  }();
  return image;
}

board_test::boot run_with_delay(uint32_t delay) {
  rk50::board_config config;
  config.uart_delay = delay;
  config.max_instructions = 20'000'000;  // far above the program's need (start-up copies 512 KiB)
  return board_test::run_image(thre_console_image().image, config);
}

// After a store THRE reads 0 for DELAY polls, TEMT for DELAY more. The console's wait after a
// store ends at the first poll that reads THRE, DELAY + 1 polls in; its wait before the next store
// polls once more. So from a delay of 3 on every later store finds TEMT 0; from 2 on the last
// character is still on the line when the program halts; at 1 the wait after a store alone takes
// the two polls a character needs, and at 0 no character takes any time.
struct delay_case {
  uint32_t delay;
  std::vector<vkind> violations;
};
const delay_case delay_cases[] = {
    {0, {}},
    {1, {}},
    {2, {vkind::busy_at_end}},
    {3, {vkind::store_while_busy, vkind::store_while_busy, vkind::store_while_busy, vkind::busy_at_end}},
    {7, {vkind::store_while_busy, vkind::store_while_busy, vkind::store_while_busy, vkind::busy_at_end}},
};

class ThreConsole : public testing::TestWithParam<delay_case> {};

TEST_P(ThreConsole, IsCaughtAtItsStoreToThr) {
  const auto& c = GetParam();
  const auto boot = run_with_delay(c.delay);
  ASSERT_EQ(boot.result.how, rk50::outcome::halt) << rk50::outcome_name(boot.result.how) << " " << boot.result.fault;
  EXPECT_EQ(boot.board->console(), "THRE");

  const auto& violations = boot.board->uart_violations();
  std::vector<vkind> kinds;
  for (const auto& v : violations) kinds.push_back(v.what);
  EXPECT_EQ(kinds, c.violations);
  if (violations.empty()) return;

  const auto symbols = vorn::read_elf_symbols(thre_console_image().loader_elf);
  const auto main = std::find_if(symbols.begin(), symbols.end(), [](const auto& s) { return s.name == "boot_main"; });
  ASSERT_NE(main, symbols.end());
  const uint32_t store = violations.front().pc;
  for (const auto& v : violations) {
    EXPECT_EQ(v.pc, store) << "the program's one store to THR";
    EXPECT_TRUE(v.store);
    EXPECT_EQ(v.size, 4u);
    EXPECT_EQ(v.address, vorn::uart_register(vorn::uart::reg_thr));
  }
  EXPECT_GE(store, main->value);
  EXPECT_LT(store, main->value + main->size);
  EXPECT_EQ(boot.board->read_word(store) >> 26, 0x2Bu) << "a SW instruction";
}

INSTANTIATE_TEST_SUITE_P(Delays, ThreConsole, testing::ValuesIn(delay_cases),
                         [](const auto& info) { return "Delay" + std::to_string(info.param.delay); });

}  // namespace
