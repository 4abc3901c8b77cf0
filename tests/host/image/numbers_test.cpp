// The one number grammar of the tools' command lines: decimal, or hexadecimal after 0x.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "numbers.h"

namespace {

// Accepted text must be a number from its first character to its last: signs, blanks and suffixes
// are refused rather than skipped.
TEST(Numbers, OneGrammar) {
  struct example {
    std::string text;
    // Inclusive: 4294967295 passes with UINT32_MAX and 4294967296 does not.
    uint64_t max;
    // Empty means refused, which keeps a bad text apart from a valid 0. The text for 2^64 shows
    // why this matters: wrapped to 64 bits it would read as 0.
    std::optional<uint64_t> value;
  };
  const example examples[] = {
      {"0", UINT64_MAX, 0},
      {"10", UINT64_MAX, 10},
      {"010", UINT64_MAX, 10},  // no octal
      {"0x10", UINT64_MAX, 16},
      {"0X1f", UINT64_MAX, 31},
      {"0xABCDEF", UINT64_MAX, 0xABCDEF},
      {"0x0", UINT64_MAX, 0},
      {"18446744073709551615", UINT64_MAX, UINT64_MAX},
      {"0xFFFFFFFFFFFFFFFF", UINT64_MAX, UINT64_MAX},
      {"4294967295", UINT32_MAX, UINT32_MAX},
      {"4294967296", UINT32_MAX, std::nullopt},  // above the caller's maximum
      {"0x100000000", UINT32_MAX, std::nullopt},
      {"18446744073709551616", UINT64_MAX, std::nullopt},  // overflow
      {"0x10000000000000000", UINT64_MAX, std::nullopt},
      {"", UINT64_MAX, std::nullopt},
      {"0x", UINT64_MAX, std::nullopt},
      {"x10", UINT64_MAX, std::nullopt},
      {"-1", UINT64_MAX, std::nullopt},
      {"+1", UINT64_MAX, std::nullopt},
      {" 1", UINT64_MAX, std::nullopt},
      {"1 ", UINT64_MAX, std::nullopt},
      {"1k", UINT64_MAX, std::nullopt},
      {"0x1g", UINT64_MAX, std::nullopt},
      {"0x-1", UINT64_MAX, std::nullopt},
      {"0x 1", UINT64_MAX, std::nullopt},
      {"1.5", UINT64_MAX, std::nullopt},
      {"0b101", UINT64_MAX, std::nullopt},
  };
  for (const auto& e : examples) {
    // The quotes make the empty text and the blanks in " 1" and "1 " visible in a failure.
    SCOPED_TRACE("'" + e.text + "'");
    EXPECT_EQ(vorn::parse_number(e.text, e.max), e.value);
  }
}

// Eight digits are the minimum width, not a limit: 0 is padded, while 0x1234567890 keeps its ten
// digits.
TEST(Numbers, HexForm) {
  EXPECT_EQ(vorn::hex(0), "0x00000000");
  EXPECT_EQ(vorn::hex(0x82000000), "0x82000000");
  EXPECT_EQ(vorn::hex(0x1234567890), "0x1234567890");
}

}  // namespace
