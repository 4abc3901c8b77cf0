// The UART model: after each byte THRE reads 0 for the configured number of line-status polls and
// TEMT for as many more, and every access the loader must not make is recorded by its kind.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "uart_model.h"

namespace {

using rk50::uart_model;
using rk50::uart_violation;
using vkind = uart_violation::kind;

// check() is given these addresses as the processor uses them, while load() and store() take
// rk50::uart_thr and rk50::uart_lsr.
constexpr uint32_t thr = vorn::uart_register(vorn::uart::reg_thr);  // through KSEG1
constexpr uint32_t lsr = vorn::uart_register(vorn::uart::reg_lsr);
constexpr uint32_t thre = vorn::uart::lsr_thre;
constexpr uint32_t temt = vorn::uart::lsr_temt;
constexpr uint32_t empty = thre | temt;

class UartBusy : public ::testing::TestWithParam<uint32_t> {};

TEST_P(UartBusy, ThreThenTemtEachForTheConfiguredPollsAfterEachStore) {
  const uint32_t delay = GetParam();
  uart_model uart(delay);
  EXPECT_FALSE(uart.transmitter_busy());
  EXPECT_EQ(uart.load(rk50::uart_lsr), empty) << "idle before the first byte";

  for (const char c : std::string("Hi\n")) {
    uart.store(rk50::uart_thr, static_cast<uint8_t>(c));
    // The two busy queries come before the load because each load of the line status is one poll
    // and moves the model on. With a delay of 2 the first five loads after a store read 0, 0,
    // THRE, THRE, then both bits.
    for (uint32_t poll = 0; poll < delay; ++poll) {
      EXPECT_TRUE(uart.holding_register_busy()) << "poll " << poll;
      EXPECT_TRUE(uart.transmitter_busy()) << "poll " << poll;
      EXPECT_EQ(uart.load(rk50::uart_lsr), 0u) << "poll " << poll << ": the character moves to the shift register";
    }
    for (uint32_t poll = delay; poll < 2 * delay; ++poll) {
      EXPECT_FALSE(uart.holding_register_busy()) << "poll " << poll;
      EXPECT_TRUE(uart.transmitter_busy()) << "poll " << poll;
      EXPECT_EQ(uart.load(rk50::uart_lsr), thre) << "poll " << poll << ": the character is on the line";
    }
    EXPECT_FALSE(uart.transmitter_busy());
    EXPECT_EQ(uart.load(rk50::uart_lsr), empty) << "poll " << 2 * delay;
    EXPECT_EQ(uart.load(rk50::uart_lsr), empty) << "and after";
  }
  EXPECT_EQ(uart.console(), "Hi\n");
  // One load before the first byte, then for each of the 3 characters 2 * delay polls and the two
  // that read empty: a delay of 2 gives 1 + 3 * 6 = 19.
  EXPECT_EQ(uart.lsr_loads(), 1u + 3u * (2 * delay + 2u));
}

// With 0 both polling loops are skipped, so the transmitter must be idle again right after the
// store.
INSTANTIATE_TEST_SUITE_P(Uart, UartBusy, ::testing::Values(0u, 1u, 2u, 7u));

TEST(UartModel, ConsoleKeepsTheLowByteOfEveryStoreUnchanged) {
  uart_model uart(0);
  for (const uint32_t value : {0x0Du, 0x0Au, 0x00u, 0x141u, 0xFFu}) uart.store(rk50::uart_thr, value);
  // 0x141 keeps its low byte 0x41, which is A. The length 5 is given because the text holds a zero
  // byte, where the string would otherwise end.
  EXPECT_EQ(uart.console(), std::string("\r\n\0A\xFF", 5));
}

TEST(UartModel, OtherRegistersNeitherTransmitNorCountAsPolls) {
  // The delay is not 0, so a byte wrongly taken for transmission would show as a busy transmitter.
  uart_model uart(3);
  uart.store(rk50::uart_thr + 4, 'x');  // IER
  uart.store(rk50::uart_lsr, 'y');
  EXPECT_EQ(uart.console(), "");
  EXPECT_FALSE(uart.transmitter_busy());
  EXPECT_EQ(uart.load(rk50::uart_thr), 0u);
  EXPECT_EQ(uart.lsr_loads(), 0u);
}

struct access {
  uint32_t address, size;
  bool store;
};
struct violation_case {
  const char* name;
  bool busy;  // a byte was just stored, no poll since
  access what;
  // In the order check() records them, as the vectors are compared element by element: segment
  // first, then width, then wrong register or busy transmitter.
  std::vector<vkind> expected;
};

// 0x9E000C00 is the KSEG0 address of the register that KSEG1 has at 0xBE000C00, and one access can
// break several rules at once.
const violation_case violation_cases[] = {
    {"StoreThrIdle", false, {thr, 4, true}, {}},
    {"LoadLsrIdle", false, {lsr, 4, false}, {}},
    {"LoadLsrBusy", true, {lsr, 4, false}, {}},
    {"StoreThrBusy", true, {thr, 4, true}, {vkind::store_while_busy}},
    {"LoadThr", false, {thr, 4, false}, {vkind::other_register}},
    {"StoreLsr", false, {lsr, 4, true}, {vkind::other_register}},
    {"StoreIer", false, {0xBE000C04u, 4, true}, {vkind::other_register}},
    {"LoadLcr", false, {0xBE000C0Cu, 4, false}, {vkind::other_register}},
    {"ByteStoreThr", false, {thr, 1, true}, {vkind::not_32_bit}},
    {"HalfwordLoadLsr", false, {lsr, 2, false}, {vkind::not_32_bit}},
    {"StoreThrThroughKseg0", false, {0x9E000C00u, 4, true}, {vkind::not_kseg1}},
    {"LoadLsrThroughKseg0", false, {0x9E000C14u, 4, false}, {vkind::not_kseg1}},
    {"ByteStoreBusyThroughKseg0", true, {0x9E000C00u, 1, true},
     {vkind::not_kseg1, vkind::not_32_bit, vkind::store_while_busy}},
    {"ByteLoadOfIerThroughKseg0", false, {0x9E000C04u, 1, false},
     {vkind::not_kseg1, vkind::not_32_bit, vkind::other_register}},
};

class UartViolations : public ::testing::TestWithParam<violation_case> {};

TEST_P(UartViolations, AreRecordedByKind) {
  const auto& c = GetParam();
  uart_model uart(2);
  if (c.busy) {
    // check() judges an access against the state before it, so it goes before store(); the other
    // way round the byte would be reported as stored while busy because of itself.
    uart.check(0x82000010u, thr, 4, true);
    uart.store(rk50::uart_thr, 'a');
  }
  ASSERT_TRUE(uart.violations().empty());
  uart.check(0x82000020u, c.what.address, c.what.size, c.what.store);
  std::vector<vkind> kinds;
  for (const auto& v : uart.violations()) {
    kinds.push_back(v.what);
    EXPECT_EQ(v.pc, 0x82000020u);
    EXPECT_EQ(v.address, c.what.address);
    EXPECT_EQ(v.size, c.what.size);
    EXPECT_EQ(v.store, c.what.store);
  }
  EXPECT_EQ(kinds, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Uart, UartViolations, ::testing::ValuesIn(violation_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UartModel, StoreAfterThePollsDrainedIsNoViolation) {
  uart_model uart(2);
  uart.store(rk50::uart_thr, 'a');
  // A delay of 2 keeps the transmitter busy for 2 * 2 = 4 polls, so after 3 the store is still
  // reported and after the fourth below it is not.
  for (int poll = 0; poll < 3; ++poll) uart.load(rk50::uart_lsr);
  uart.check(0x82000020u, thr, 4, true);
  ASSERT_EQ(uart.violations().size(), 1u) << "one poll left";
  uart.load(rk50::uart_lsr);
  uart.check(0x82000024u, thr, 4, true);
  EXPECT_EQ(uart.violations().size(), 1u);
}

// A console that waits for THRE stores its next character while the last one is on the line.
TEST(UartModel, StoreOnceThreIsSetWhileTemtIsNot) {
  uart_model uart(3);
  uart.check(0x82000010u, thr, 4, true);
  uart.store(rk50::uart_thr, 'a');
  // Ends at the fourth poll for a delay of 3: three read 0 and the fourth reads THRE, which leaves
  // the transmitter busy for two more.
  while ((uart.load(rk50::uart_lsr) & thre) == 0) {
  }
  uart.check(0x82000020u, thr, 4, true);
  ASSERT_EQ(uart.violations().size(), 1u);
  EXPECT_EQ(uart.violations()[0].what, vkind::store_while_busy);
  EXPECT_EQ(uart.violations()[0].pc, 0x82000020u);
}

struct end_case {
  const char* name;
  uint32_t polls_after_the_last_store;
  bool violation;
};
// With a delay of 3 the transmitter is free after 6 polls: at 5 one is still owed, while 6 is
// enough even though TEMT would first be read as 1 by the seventh.
const end_case end_cases[] = {
    {"NoPoll", 0, true},
    {"UntilThreIsSet", 3, true},
    {"OnePollShort", 5, true},
    {"UntilTemtWouldRead1", 6, false},
    {"UntilTemtReads1", 7, false},
};

class UartEnd : public ::testing::TestWithParam<end_case> {};

TEST_P(UartEnd, ARunThatEndsWhileTheLastCharacterIsOnTheLineIsAViolationOfItsStore) {
  const auto& c = GetParam();
  uart_model uart(3);
  uart.check(0x82000010u, thr, 4, true);
  uart.store(rk50::uart_thr, 'a');
  // Seven polls are more than the 6 that 'a' needs, so the second store is no violation and the
  // one expected at the end belongs to 'b'.
  for (int poll = 0; poll < 7; ++poll) uart.load(rk50::uart_lsr);
  uart.check(0x82000030u, thr, 4, true);
  uart.store(rk50::uart_thr, 'b');
  for (uint32_t poll = 0; poll < c.polls_after_the_last_store; ++poll) uart.load(rk50::uart_lsr);
  ASSERT_TRUE(uart.violations().empty());
  uart.finish();
  if (!c.violation) {
    EXPECT_TRUE(uart.violations().empty());
    return;
  }
  ASSERT_EQ(uart.violations().size(), 1u);
  EXPECT_EQ(uart.violations()[0].what, vkind::busy_at_end);
  EXPECT_EQ(uart.violations()[0].pc, 0x82000030u) << "the last store";
  EXPECT_EQ(uart.violations()[0].address, thr);
}

INSTANTIATE_TEST_SUITE_P(Uart, UartEnd, ::testing::ValuesIn(end_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UartModel, NoCharacterNoViolationAtTheEnd) {
  uart_model uart(3);
  uart.finish();
  EXPECT_TRUE(uart.violations().empty());
}

TEST(UartModel, EveryViolationKindHasItsOwnName) {
  std::set<std::string> names;
  for (const auto what : {vkind::store_while_busy, vkind::other_register, vkind::not_32_bit, vkind::not_kseg1,
                          vkind::busy_at_end}) {
    const std::string name = rk50::violation_name(what);
    EXPECT_FALSE(name.empty());
    EXPECT_NE(name, "?");
    names.insert(name);
  }
  // The set drops repeated names, so 5 entries mean that no two of these kinds share one; a kind
  // added to the list above changes this number too.
  EXPECT_EQ(names.size(), 5u);
}

}  // namespace
