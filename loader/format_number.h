// Number conversion for the formatted printer.
#pragma once

#include <stdint.h>

extern "C" {

// Writes value in base (at least 2) into buffer, with a leading '-' when negative is set, padded
// to width characters, and returns the count L of bytes written: width if it is larger than the
// number's own length, else that length. No NUL is written; buffer must hold L bytes.
// Padding: spaces behind the number when left_justify is set; else pad_char in front, except
// that with pad_char '0' the sign of a negative number stands before the zeros.
// The flags count as set when non-zero.
int32_t format_number(char* buffer, uint32_t value, uint32_t base, int negative, int32_t width,
                      int left_justify, char pad_char, int upper_case);
}
