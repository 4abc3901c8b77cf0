/*
 * Runs format_number over a table of values, bases, signs, widths and padding, and compares the
 * returned length and the whole buffer with the expected text. A filler character shows whether
 * anything was written past the field.
 */
#include "format_number.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <string>

namespace {

// The first seven fields are passed to format_number in this order, after the buffer. value is the
// magnitude and negative adds the sign, so 2147483648 with negative set gives "-2147483648".
struct NumberCase {
  uint32_t value;
  uint32_t base;
  int negative;
  int32_t width;
  int left_justify;
  char pad_char;
  int upper_case;
  std::string expected;
};

// Must stay above number_cases: objects in one file are initialised from top to bottom, and the
// table copies this string.
const std::string ones32(32, '1');

// The width counts the sign as well: at width 256 a negative 1 padded with '0' is one '-', 254
// zeros and the digit.
const NumberCase number_cases[] = {
    // value          base neg width left pad upper expected
    {0, 2, 0, 0, 0, ' ', 0, "0"},
    {0, 8, 0, 0, 0, ' ', 0, "0"},
    {0, 10, 0, 0, 0, ' ', 0, "0"},
    {0, 16, 0, 0, 0, ' ', 0, "0"},
    {0xFFFFFFFFu, 2, 0, 0, 0, ' ', 0, ones32},
    {0xFFFFFFFFu, 8, 0, 0, 0, ' ', 0, "37777777777"},
    {0xFFFFFFFFu, 10, 0, 0, 0, ' ', 0, "4294967295"},
    {0xFFFFFFFFu, 16, 0, 0, 0, ' ', 0, "ffffffff"},
    {0xFFFFFFFFu, 16, 0, 0, 0, ' ', 1, "FFFFFFFF"},
    {0xABCDEF12u, 16, 0, 0, 0, ' ', -1, "ABCDEF12"},  // any non-zero flag is set
    {1, 10, 1, 0, 0, ' ', 0, "-1"},
    {2147483648u, 10, 1, 0, 0, ' ', 0, "-2147483648"},
    {0x80001000u, 16, 0, 8, 0, '0', 0, "80001000"},
    {0x1000u, 16, 0, 8, 0, '0', 0, "00001000"},
    // Left justification pads with spaces whatever pad_char says.
    {42, 10, 0, 10, 1, ' ', 0, "42        "},
    {42, 10, 0, 10, 1, '0', 0, "42        "},
    {42, 10, 1, 10, 1, ' ', 0, "-42       "},
    {42, 10, 1, 10, 1, '0', 0, "-42       "},
    {42, 10, 2, 10, 2, '0', 0, "-42       "},
    // Only '0' puts the sign in front of the padding.
    {42, 10, 1, 5, 0, '0', 0, "-0042"},
    {42, 10, 1, 5, 0, ' ', 0, "  -42"},
    {7, 10, 0, 4, 0, '*', 0, "***7"},
    {7, 10, 1, 4, 0, '*', 0, "**-7"},
    {0, 10, 1, 0, 0, ' ', 0, "-0"},
    {0, 10, 1, 4, 0, '0', 0, "-000"},
    // A width at or below the number's length never shortens it.
    {42, 10, 1, 3, 0, '0', 0, "-42"},
    {42, 10, 1, 2, 0, '0', 0, "-42"},
    {42, 10, 1, 0, 0, '0', 0, "-42"},
    {12345, 10, 0, 3, 0, ' ', 0, "12345"},
    {7, 10, 0, -1, 0, '0', 0, "7"},
    {7, 10, 0, INT32_MIN, 0, '*', 0, "7"},
    {7, 10, 1, INT32_MIN, 1, '0', 0, "-7"},
    {255, 2, 0, 12, 0, '0', 0, "000011111111"},
    {255, 2, 0, 12, 1, '0', 0, "11111111    "},
    {0xFFFFFFFFu, 2, 1, 0, 0, ' ', 0, "-" + ones32},
    {0xFFFFFFFFu, 2, 1, 33, 0, '0', 0, "-" + ones32},
    {1, 10, 0, 256, 0, ' ', 0, std::string(255, ' ') + "1"},
    {1, 10, 1, 256, 0, '0', 0, "-" + std::string(254, '0') + "1"},
};

TEST(FormatNumber, WritesExactlyTheFieldAndReturnsItsLength) {
  // Must be a character that occurs in no expected text, or a stray write of it would go
  // unnoticed.
  constexpr char untouched = '#';
  for (const NumberCase& c : number_cases) {
    SCOPED_TRACE("value " + std::to_string(c.value) + " base " + std::to_string(c.base) +
                 " negative " + std::to_string(c.negative) + " width " + std::to_string(c.width) +
                 " left " + std::to_string(c.left_justify) + " pad '" + c.pad_char + "'");
    // Larger than the longest expected text of 256 characters, so at least 44 filler bytes remain
    // to show an overrun.
    std::array<char, 300> buffer;
    buffer.fill(untouched);

    const int32_t length = format_number(buffer.data(), c.value, c.base, c.negative, c.width,
                                         c.left_justify, c.pad_char, c.upper_case);

    // Stops the test on a wrong length, because the tail check below uses length as an offset into
    // the buffer.
    ASSERT_EQ(length, static_cast<int32_t>(c.expected.size()));
    EXPECT_EQ(std::string(buffer.data(), c.expected.size()), c.expected);
    // The rest must still be filler, which also rules out a terminating NUL: after "-42" the
    // remaining 297 characters are all '#'.
    EXPECT_EQ(std::string(buffer.begin() + length, buffer.end()),
              std::string(buffer.size() - c.expected.size(), untouched));
  }
}

}  // namespace
