// Formats printed on the board through console_printf, each with up to two arguments, and the
// text each must produce (before console output adds a carriage return after every line feed).
// Shared by the board program and the host side of the test.
#pragma once

#include <stdint.h>

// Repeated string literals, for the pieces of 256 characters: VORN_R256("a") is 256 a's.
#define VORN_R2(s) s s
#define VORN_R4(s) VORN_R2(s) VORN_R2(s)
#define VORN_R8(s) VORN_R4(s) VORN_R4(s)
#define VORN_R16(s) VORN_R8(s) VORN_R8(s)
#define VORN_R32(s) VORN_R16(s) VORN_R16(s)
#define VORN_R64(s) VORN_R32(s) VORN_R32(s)
#define VORN_R128(s) VORN_R64(s) VORN_R64(s)
#define VORN_R256(s) VORN_R128(s) VORN_R128(s)
#define VORN_R254(s) VORN_R128(s) VORN_R64(s) VORN_R32(s) VORN_R16(s) VORN_R8(s) VORN_R4(s) VORN_R2(s)
#define VORN_R255(s) VORN_R254(s) s
#define VORN_R253(s) VORN_R128(s) VORN_R64(s) VORN_R32(s) VORN_R16(s) VORN_R8(s) VORN_R4(s) s

// Strings that the string conversions take: only the board program knows their addresses.
inline constexpr char string_256[] = VORN_R256("s");
inline constexpr char string_257[] = VORN_R256("s") "s";

struct print_case {
  const char* format;
  uint32_t first;
  uint32_t second;
  const char* expected;
  const char* text = nullptr;    // when set, passed as the first argument in place of first
  uint32_t expected_length = 0;  // when set, expected holds this many bytes, NULs among them
};

inline constexpr print_case print_table[] = {
    {"Starting kernel at %08x...\n\n", 0x80001000u, 0, "Starting kernel at 80001000...\n\n"},
    {"%d|%u\n", 0x80000000u, 0xFFFFFFFFu, "-2147483648|4294967295\n"},
    {"[%x][%X]\n", 0, 0xABCDEF12u, "[0][ABCDEF12]\n"},
    {"%5d|%05d\n", static_cast<uint32_t>(-42), static_cast<uint32_t>(-42), "  -42|-0042\n"},
    {"%-5d|%-05d|\n", 42, static_cast<uint32_t>(-42), "42   |-42  |\n"},
    {"%o %b\n", 0xFFFFFFFFu, 5, "37777777777 101\n"},
    {"%b\n", 0xFFFFFFFFu, 0, VORN_R32("1") "\n"},
    {"%ld %lx\n", 7, 0xFFu, "7 ff\n"},
    {"%l-5d|%-ld\n", 42, 0, "42   |ld\n"},
    {"%c%c\n", 0x41, 0x142, "AB\n"},
    {"%3c|%-3c|\n", 0x41, 0x41, "  A|A  |\n"},
    // "%c" of 0 is a one-byte NUL piece, which console output drops; "%2c" of 0 sends the NUL.
    {"[%c][%2c]\n", 0, 0, "[][ \0]\n", nullptr, 7},
    {"%%|%q|%5%|%i\n", 0, 0, "%|q|%|i\n"},
    {"%.3d|%5.3d|\n", 7, 7, "7|    7|\n"},
    {"%D %U\n", static_cast<uint32_t>(-1), 10, "-1 10\n"},
    {"%O|%08b\n", 8, 5, "10|00000101\n"},
    {"tab\there\r\n", 0, 0, "tab\there\r\n"},
    {"\n\n", 0, 0, "\n\n"},
    {"%00005d|%0-5d\n", 3, 0, "00003|-5d\n"},
    {"\xff\x8a%c|\n", 0x0A, 0, "\xff\x8a\n|\n"},
    {"ends in %", 0, 0, "ends in "},
    {"", 0, 0, ""},
    // Pieces of the longest length, 256 characters: a literal run, and each conversion.
    {VORN_R256("="), 0, 0, VORN_R256("=")},
    {VORN_R256("-") "%c", '\n', 0, VORN_R256("-") "\n"},
    {"%256d\n", 1, 0, VORN_R255(" ") "1\n"},
    {"%0256D\n", static_cast<uint32_t>(-1), 0, "-" VORN_R254("0") "1\n"},
    {"%-256u|\n", 7, 0, "7" VORN_R255(" ") "|\n"},
    {"%256U\n", 9, 0, VORN_R255(" ") "9\n"},
    {"%0256o\n", 8, 0, VORN_R254("0") "10\n"},
    {"%256O\n", 7, 0, VORN_R255(" ") "7\n"},
    {"%256x\n", 0xF, 0, VORN_R255(" ") "f\n"},
    {"%256X\n", 0xF, 0, VORN_R255(" ") "F\n"},
    {"%0256b\n", 1, 0, VORN_R255("0") "1\n"},
    {"%256c\n", 'A', 0, VORN_R255(" ") "A\n"},
    {"%-256c|\n", 'A', 0, "A" VORN_R255(" ") "|\n"},
    {"%256s\n", 0, 0, VORN_R253(" ") "abc\n", "abc"},
    {"%s\n", 0, 0, VORN_R256("s") "\n", string_256},
    {"%-256s|%d\n", 0, 5, VORN_R256("s") "|5\n", string_256},
};

// The string conversions take addresses, which only the board program knows.
inline constexpr const char* string_case_format = "%5s|%-5s|%2s|%s|%3s|\n";
inline constexpr const char* string_case_expected = "  abc|abc  |abc||   |\n";

// Printed last, one per run, chosen by the first entry argument (a0; out of range: the first):
// a piece over the limit, so the run ends in the fatal message and the printer's endless loop.
struct fatal_case {
  const char* format;
  uint32_t argument;
  const char* text;             // when set, the argument in place of argument
  const char* expected_before;  // printed by the pieces before the fatal one
};

inline constexpr fatal_case fatal_cases[] = {
    {"before|%257d", 1, nullptr, "before|"},
    {"%257D", static_cast<uint32_t>(-1), nullptr, ""},
    {"%0257u", 1, nullptr, ""},
    {"%-257U", 1, nullptr, ""},
    {"%257o", 1, nullptr, ""},
    {"%257O", 1, nullptr, ""},
    {"%257x", 1, nullptr, ""},
    {"%257X", 1, nullptr, ""},
    {"%257b", 1, nullptr, ""},
    {"%257c", 'A', nullptr, ""},
    {"%-257s", 0, "abc", ""},
    {"%s", 0, string_257, ""},
    {"%256s", 0, string_257, ""},
    {"x%d" VORN_R256("=") "=", 5, nullptr, "x5"},
    {VORN_R256("=") "%0257x", 1, nullptr, VORN_R256("=")},
    {"%4294967297d", 1, nullptr, ""},
};

inline constexpr const char* fatal_message = "fatal error in lp_Print!";

inline constexpr int print_table_size = sizeof(print_table) / sizeof(print_table[0]);
inline constexpr uint32_t fatal_case_count = sizeof(fatal_cases) / sizeof(fatal_cases[0]);
