// One printer case: a format, a call of console_printf with it, and the pieces it must produce.
#pragma once

#include <string>
#include <vector>

#include "lp_print.h"

// A call of console_printf with the case's format and the given arguments.
#define PRINT(...) \
  [](const char* format) { console_printf(format __VA_OPT__(, ) __VA_ARGS__); }

struct PrintCase {
  std::string format;
  void (*print)(const char* format);
  std::vector<std::string> pieces;  // for expect_printed: all but the end marker;
                                    // for expect_fatal: those before the fatal message
};

// Runs the case and checks its pieces, each with context 0, followed by the end marker.
void expect_printed(const PrintCase& c);

// Runs the case and checks that it stops after its pieces and the fatal message.
void expect_fatal(const PrintCase& c);
