// The printer on the emulated board: the board-compiled console_printf, lp_Print,
// format_number, console_write and uart_put_char, driven by the test program print_main.cpp
// (it replaces boot_main), with the UART model's transmitter delay switched on.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "board_fixture.h"
#include "lzma_pack.h"
#include "print_table.h"

namespace {

// The eight variables lie at bss_start + 4 * index; the program counts in two of them.
constexpr uint32_t calls_variable = 7;        // kernel_base: calls of console_printf returned
constexpr uint32_t busy_after_variable = 6;   // kernel_size: of those, LSR bit 6 read 0 after

// The program's calls that return: the table and the string case; the fatal one never does.
constexpr uint32_t returning_calls = print_table_size + 1;

std::string with_carriage_returns(std::string_view text) {
  std::string out;
  for (char byte : text) {
    out.push_back(byte);
    if (byte == '\n') out.push_back('\r');
  }
  return out;
}

// What the table and the string case print, as the text lp_Print hands over.
std::string table_text() {
  std::string text;
  for (const print_case& c : print_table) {
    text += c.expected_length != 0 ? std::string(c.expected, c.expected_length)
                                   : std::string(c.expected);
  }
  return text + string_case_expected;
}

// The console of a run that ends with fatal case INDEX: carriage returns included.
std::string expected_console(uint32_t index) {
  return with_carriage_returns(table_text() + fatal_cases[index].expected_before) + fatal_message;
}

// Where two console texts part, with a little of each around it.
std::string first_difference(const std::string& actual, const std::string& expected) {
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  const size_t from = at < 16 ? 0 : at - 16;
  std::ostringstream out;
  const auto show = [&](const std::string& text) {
    std::string shown;
    for (size_t i = from; i < text.size() && i < at + 16; ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if (byte >= 0x20 && byte < 0x7F) {
        shown.push_back(static_cast<char>(byte));
      } else {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
        shown += escaped;
      }
    }
    return shown;
  };
  out << "consoles part at byte " << at << " of " << actual.size() << " (expected "
      << expected.size() << "): actual \"" << show(actual) << "\", expected \"" << show(expected)
      << "\" (from byte " << from << ")";
  return out.str();
}

std::string describe(const std::vector<rk50::uart_violation>& violations) {
  std::ostringstream out;
  for (size_t i = 0; i < violations.size() && i < 10; ++i) {
    const auto& v = violations[i];
    out << "\n  " << rk50::violation_name(v.what) << ": " << (v.store ? "store" : "load") << " of "
        << v.size << " bytes at 0x" << std::hex << v.address << ", pc 0x" << v.pc << std::dec;
  }
  return out.str();
}

// The loader without boot_main, linked with print_main and a small valid stream behind it (the
// program never reads the stream).
const vorn::composed_image& print_image() {
  static const vorn::composed_image image = [] {
    const std::vector<uint8_t> kernel{'v', 'o', 'r', 'n', 0, 1, 2, 3};
    return board_test::compose_program(vorn::pack_kernel(kernel, {}), VORN_PRINT_PROGRAM_OBJECT);
  }();
  return image;
}

rk50::board_config print_config(uint32_t fatal_index, uint32_t uart_delay) {
  rk50::board_config config;
  config.args = {fatal_index, 0, 0, 0};
  config.uart_delay = uart_delay;
  config.check_writes = true;
  config.max_instructions = 50'000'000;  // far above a run's need; a runaway ends as "limit"
  return config;
}

// Everything a run of the program must show, whatever its fatal case and transmitter delay.
void expect_printed_then_stopped(uint32_t fatal_index, uint32_t uart_delay) {
  SCOPED_TRACE("fatal case " + std::to_string(fatal_index) + " (\"" +
               std::string(fatal_cases[fatal_index].format).substr(0, 24) + "\"), UART delay " +
               std::to_string(uart_delay));
  const auto& image = print_image();
  const auto boot = board_test::run_image(image.image, print_config(fatal_index, uart_delay));
  const rk50::board& board = *boot.board;
  const rk50::run_result& result = boot.result;

  // The console: the table's text with a carriage return after every line feed, then the
  // earlier pieces of the fatal format and the fatal message, nothing after it.
  const std::string expected = expected_console(fatal_index);
  EXPECT_TRUE(board.console() == expected) << first_difference(board.console(), expected);

  // The fatal call never returns: the run ends in lp_Print's endless loop, not in the
  // program's own loop behind the call, and the program's counter never saw it come back.
  EXPECT_EQ(rk50::outcome_name(result.how), std::string("halt")) << result.fault;
  EXPECT_EQ(result.pc, board_test::symbol(image.loader_elf, "lp_print_fatal_stop"))
      << std::hex << "stopped at 0x" << result.pc;
  EXPECT_FALSE(result.handed_off);

  // The UART was used only as the console code may: no store while busy, no other register, only 32-bit
  // accesses through KSEG1.
  EXPECT_TRUE(board.uart_violations().empty())
      << board.uart_violations().size() << " UART violations:" << describe(board.uart_violations());

  // After every call, all of which send bytes, LSR bit 6 read 1: the program's own count.
  const uint32_t bss_start = board_test::symbol(image.loader_elf, "bss_start");
  EXPECT_EQ(board.read_word(bss_start + 4 * calls_variable), returning_calls);
  EXPECT_EQ(board.read_word(bss_start + 4 * busy_after_variable), 0u)
      << "calls after which the transmitter still read busy";
  // And after the fatal message too: the last byte has left the transmitter.
  EXPECT_FALSE(board.uart().transmitter_busy());

  // Each byte costs one poll before its store (which finds the transmitter empty, since the
  // previous byte ended with a wait) and 2 * delay + 1 after it (delay polls until THRE, as many
  // more until TEMT); the program adds one read per returning call.
  EXPECT_EQ(board.uart().lsr_loads(),
            board.console().size() * (2 * uart_delay + 2) + returning_calls);

  // The printer writes only the stack (and the program its two variables).
  EXPECT_EQ(board.write_violation_count(), 0u);
}

TEST(PrintBoard, TheTablePrintsItsBytesThenTheFatalMessageAndStops) {
  expect_printed_then_stopped(0, 3);
}

TEST(PrintBoard, TheSameWithALongAndWithTheShortestTransmitterDelay) {
  expect_printed_then_stopped(0, 1);
  expect_printed_then_stopped(0, 40);
}

class PrintBoardFatal : public testing::TestWithParam<uint32_t> {};

// Width 257 with every conversion, "%s" of 257 characters, a literal run of 257 after earlier
// pieces, each in a run of its own since none returns.
TEST_P(PrintBoardFatal, APieceOverTheLimitPrintsOnlyTheFatalMessageAndNeverReturns) {
  expect_printed_then_stopped(GetParam(), 2);
}

INSTANTIATE_TEST_SUITE_P(EveryFatalCase, PrintBoardFatal, testing::Range(0u, fatal_case_count));

}  // namespace
