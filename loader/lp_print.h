// The formatted printer: console_printf and its format engine lp_Print.
#pragma once

#include <stdarg.h>
#include <stdint.h>

extern "C" {

// Prints format with the conversions d D u U o O x X b c s, flags '-' then '0', a width, and an
// 'l' marker and a precision that have no effect; any other conversion character prints itself.
// Every argument is one 32-bit word. A piece longer than 256 characters prints
// "fatal error in lp_Print!" and stops the loader.
void console_printf(const char* format, ...);

// The engine: hands the text to console_write piece by piece, ending with a one-byte NUL piece.
void lp_Print(const char* format, va_list args);

// Where lp_Print stops after its fatal message: an endless loop on the board. It is linked
// separately so that host tests can supply one that returns control to them.
[[noreturn]] void lp_print_fatal_stop();
}
