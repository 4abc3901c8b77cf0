#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "piece_recorder.h"
#include "print_case.h"

namespace {

using namespace std::string_literals;

const PrintCase conversion_cases[] = {
    {"Starting kernel at %08x...\n\n", PRINT(0x80001000u),
     {"Starting kernel at ", "80001000", "...\n\n"}},
    {"%d", PRINT(0x80000000u), {"", "-2147483648", ""}},
    {"%d", PRINT(-1), {"", "-1", ""}},
    // Zero is not negative, with or without a width.
    {"%d", PRINT(0), {"", "0", ""}},
    {"%05D", PRINT(0), {"", "00000", ""}},
    {"%-3d|", PRINT(0), {"", "0  ", "|"}},
    {"%D", PRINT(2147483647), {"", "2147483647", ""}},
    {"%u", PRINT(0xFFFFFFFFu), {"", "4294967295", ""}},
    {"%U", PRINT(0xFFFFFFFFu), {"", "4294967295", ""}},
    {"%o", PRINT(0xFFFFFFFFu), {"", "37777777777", ""}},
    {"%O", PRINT(8u), {"", "10", ""}},
    {"%b", PRINT(0xFFFFFFFFu), {"", std::string(32, '1'), ""}},
    {"%x", PRINT(0u), {"", "0", ""}},
    {"%x", PRINT(0xABCDEF12u), {"", "abcdef12", ""}},
    {"%X", PRINT(0xABCDEF12u), {"", "ABCDEF12", ""}},
    // Only d and D are signed.
    {"%u %x", PRINT(-1, -1), {"", "4294967295", " ", "ffffffff", ""}},
    // Flags and width as format_number applies them.
    {"%5d", PRINT(-42), {"", "  -42", ""}},
    {"%05d", PRINT(-42), {"", "-0042", ""}},
    {"%-5d", PRINT(42), {"", "42   ", ""}},
    {"%-05d", PRINT(-42), {"", "-42  ", ""}},
    {"%00005d", PRINT(42), {"", "00042", ""}},
    {"%3d", PRINT(12345), {"", "12345", ""}},
    // '0' before '-' leaves '-' as the conversion character, which takes no argument.
    {"%0-5d%d", PRINT(42), {"", "-", "5d", "42", ""}},
    // 'l' is skipped only right after '%'.
    {"%ld", PRINT(-3), {"", "-3", ""}},
    {"%lx", PRINT(255u), {"", "ff", ""}},
    {"%l-5d", PRINT(42), {"", "42   ", ""}},
    {"%-ld%d", PRINT(7), {"", "l", "d", "7", ""}},
    {"%ll%d", PRINT(7), {"", "l", "", "7", ""}},
    // The precision is read and dropped.
    {"%.3d", PRINT(7), {"", "7", ""}},
    {"%5.3d", PRINT(7), {"", "    7", ""}},
    {"%.d", PRINT(7), {"", "7", ""}},
    {"%5s", PRINT("abc"), {"", "  abc", ""}},
    {"%-5s", PRINT("abc"), {"", "abc  ", ""}},
    {"%2s", PRINT("abc"), {"", "abc", ""}},
    {"%05s", PRINT("abc"), {"", "  abc", ""}},
    {"%.1s", PRINT("abc"), {"", "abc", ""}},
    {"%.3s", PRINT("abc"), {"", "abc", ""}},
    {"%s", PRINT(""), {"", "", ""}},
    {"%3s", PRINT(""), {"", "   ", ""}},
    {"%-3s|", PRINT(""), {"", "   ", "|"}},
    {"%c", PRINT(0x41), {"", "A", ""}},
    {"%c", PRINT(0x141), {"", "A", ""}},
    {"%3c", PRINT(0x41), {"", "  A", ""}},
    {"%03c", PRINT(0x41), {"", "  A", ""}},
    {"%-3c", PRINT(0x41), {"", "A  ", ""}},
    {"%c", PRINT(0), {"", "\0"s, ""}},
    {"%2c", PRINT(0), {"", " \0"s, ""}},
    {"%-2c", PRINT(0), {"", "\0 "s, ""}},
    // Any other conversion character is its own text and takes no argument.
    {"%%", PRINT(), {"", "%", ""}},
    {"%5%", PRINT(), {"", "%", ""}},
    {"%-08.3%", PRINT(), {"", "%", ""}},
    {"%q", PRINT(), {"", "q", ""}},
    {"%i", PRINT(), {"", "i", ""}},
    {"%q%d", PRINT(5), {"", "q", "", "5", ""}},
    {"%%%d", PRINT(7), {"", "%", "", "7", ""}},
    // A format that ends in the middle of a conversion drops the conversion.
    {"ab%", PRINT(), {"ab", ""}},
    {"ab%-", PRINT(), {"ab", ""}},
    {"ab%05", PRINT(), {"ab", ""}},
    {"ab%.", PRINT(), {"ab", ""}},
    {"ab%l", PRINT(), {"ab", ""}},
    {"ab%-05.2", PRINT(), {"ab", ""}},
    {"", PRINT(), {""}},
    {"%d%d", PRINT(1, 2), {"", "1", "", "2", ""}},
    {"\xC3\xA9\n%d\x80\t", PRINT(1), {"\xC3\xA9\n", "1", "\x80\t"}},
    // Every conversion that takes an argument takes exactly one, in order: the last value
    // shows up in the last conversion.
    {"%d|%u|%o|%x|%X|%b|%c|%s|%D|%U|%O|%x",
     PRINT(-1, 2u, 8u, 0xABu, 0xABu, 5u, 'z', "str", -7, 9u, 9u, 0x5E27u),
     {"", "-1", "|", "2", "|", "10", "|", "ab", "|", "AB", "|", "101", "|", "z", "|", "str", "|",
      "-7", "|", "9", "|", "11", "|", "5e27", ""}},
};

TEST(LpPrint, HandsOverPiecesInFormatOrderThenTheEndMarker) {
  for (const PrintCase& c : conversion_cases) {
    expect_printed(c);
  }
}

// The format of the last case: the string argument lies inside it, so a conversion piece found
// outside the format was built in lp_Print's own buffer.
const char format_holding_its_argument[] = "%s\0abc";

struct SourceCase {
  std::string_view format;  // all of its bytes, NULs inside included
  void (*print)(const char* format);
  std::vector<int> offsets;  // of each piece in the format, or from_buffer
};

constexpr int from_buffer = -1;

const std::string runs_of_256 = std::string(256, 'a') + "%d" + std::string(256, 'b');

const SourceCase source_cases[] = {
    {runs_of_256, PRINT(5), {0, from_buffer, 258}},
    {"ab%dcd%%%q", PRINT(5), {0, from_buffer, 4, 7, 8, 9, 10}},
    {"x%05", PRINT(), {0, 4}},
    {"%5.3%", PRINT(), {0, 4, 5}},
    {{format_holding_its_argument, sizeof format_holding_its_argument},
     PRINT(format_holding_its_argument + 3),
     {0, from_buffer, 2}},
};

TEST(LpPrint, LiteralRunsAndSelfPrintingCharactersComeStraightFromTheFormat) {
  for (const SourceCase& c : source_cases) {
    const char* format = c.format.data();
    SCOPED_TRACE(format);
    recorded_pieces().clear();
    c.print(format);

    const std::vector<Piece>& pieces = recorded_pieces();
    ASSERT_EQ(pieces.size(), c.offsets.size() + 1);
    for (size_t i = 0; i < c.offsets.size(); ++i) {
      SCOPED_TRACE("piece " + std::to_string(i));
      if (c.offsets[i] == from_buffer) {
        EXPECT_TRUE(pieces[i].data < format || pieces[i].data > format + c.format.size());
      } else {
        EXPECT_EQ(pieces[i].data, format + c.offsets[i]);
      }
    }
  }
}

// Which arguments a format takes, seen from the argument list itself: where va_list is an array
// type (x86-64 among others) lp_Print advances its caller's list, so the first argument it left
// shows how many it took. This also covers formats whose last conversion is cut short by their
// end, where no later conversion could show it.
constexpr bool va_list_is_shared = std::is_array_v<va_list>;

uint32_t first_argument_left(const char* format, ...) {
  va_list args;
  va_start(args, format);
  lp_Print(format, args);
  const uint32_t left = va_arg(args, uint32_t);
  va_end(args);
  return left;
}

struct TakenCase {
  const char* format;
  uint32_t taken;
};

const TakenCase taken_cases[] = {
    {"", 0},        {"text", 0},    {"%", 0},         {"ab%", 0},     {"%-", 0},
    {"%05", 0},     {"%.", 0},      {"%l", 0},        {"%-05.2", 0},  {"%%", 0},
    {"%5%", 0},     {"%q", 0},      {"%i", 0},        {"%-ld", 0},    {"%0-5d", 0},
    {"%ll", 0},     {"%d", 1},      {"%D", 1},        {"%u", 1},      {"%U", 1},
    {"%o", 1},      {"%O", 1},      {"%x", 1},        {"%X", 1},      {"%b", 1},
    {"%c", 1},      {"%ld", 1},     {"%l-5.3x", 1},   {"%d%", 1},     {"%%%d%q%c", 2},
    {"%d%u%o%x%X%b%c%D%U%O", 10},
};

TEST(LpPrint, TakesOneArgumentPerConversionThatNeedsOneAndNoneOtherwise) {
  if (!va_list_is_shared) {
    GTEST_SKIP() << "va_list is passed by value here: the caller cannot see what lp_Print took";
  }
  for (const TakenCase& c : taken_cases) {
    SCOPED_TRACE(c.format);
    recorded_pieces().clear();
    // Small values, so that every conversion's text is short; argument i holds 100 + i.
    const uint32_t left = first_argument_left(c.format, 100u, 101u, 102u, 103u, 104u, 105u, 106u,
                                              107u, 108u, 109u, 110u, 111u);
    EXPECT_EQ(left, 100u + c.taken);
    ASSERT_FALSE(recorded_pieces().empty());
    EXPECT_EQ(recorded_pieces().back().length, 1) << "ends with the end marker";
  }
}

TEST(LpPrint, TakesTheStringArgumentOfS) {
  if (!va_list_is_shared) {
    GTEST_SKIP() << "va_list is passed by value here: the caller cannot see what lp_Print took";
  }
  recorded_pieces().clear();
  // The pointer and the word after it share the list's slots; what matters is the slot left.
  const uint32_t left = first_argument_left("%s|%5s|%-2s", "a", "b", "c", 42u);
  EXPECT_EQ(left, 42u);
}

}  // namespace
