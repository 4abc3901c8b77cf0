// Formats printed on the board through console_printf, each with up to two arguments, and the
// text each must produce (before console output adds a carriage return after every line feed).
// Shared by the board program and the host side of the test.
#pragma once

#include <stdint.h>

struct print_case {
  const char* format;
  uint32_t first;
  uint32_t second;
  const char* expected;
};

inline constexpr print_case print_table[] = {
    {"Starting kernel at %08x...\n\n", 0x80001000u, 0, "Starting kernel at 80001000...\n\n"},
    {"%d|%u\n", 0x80000000u, 0xFFFFFFFFu, "-2147483648|4294967295\n"},
    {"[%x][%X]\n", 0, 0xABCDEF12u, "[0][ABCDEF12]\n"},
    {"%5d|%05d\n", static_cast<uint32_t>(-42), static_cast<uint32_t>(-42), "  -42|-0042\n"},
    {"%-5d|%-05d|\n", 42, static_cast<uint32_t>(-42), "42   |-42  |\n"},
    {"%o %b\n", 0xFFFFFFFFu, 5, "37777777777 101\n"},
    {"%ld %lx\n", 7, 0xFFu, "7 ff\n"},
    {"%l-5d|%-ld\n", 42, 0, "42   |ld\n"},
    {"%c%c\n", 0x41, 0x142, "AB\n"},
    {"%3c|%-3c|\n", 0x41, 0x41, "  A|A  |\n"},
    {"%%|%q|%5%|%i\n", 0, 0, "%|q|%|i\n"},
    {"%.3d|%5.3d|\n", 7, 7, "7|    7|\n"},
    {"%D %U\n", static_cast<uint32_t>(-1), 10, "-1 10\n"},
    {"%O|%08b\n", 8, 5, "10|00000101\n"},
    {"tab\there\r\n", 0, 0, "tab\there\r\n"},
    {"%00005d|%0-5d\n", 3, 0, "00003|-5d\n"},
    {"\xff\x8a%c|\n", 0x0A, 0, "\xff\x8a\n|\n"},
    {"ends in %", 0, 0, "ends in "},
};

// The string conversions take addresses, which only the board program knows.
inline constexpr const char* string_case_format = "%5s|%-5s|%2s|%s|%3s|\n";
inline constexpr const char* string_case_expected = "  abc|abc  |abc||   |\n";

// Printed last: a piece over the limit, which ends in the fatal message and the endless loop.
inline constexpr const char* fatal_case_format = "before|%257d";
inline constexpr const char* fatal_case_expected = "before|fatal error in lp_Print!";

inline constexpr int print_table_size = sizeof(print_table) / sizeof(print_table[0]);
