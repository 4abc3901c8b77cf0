/*
 * Translates an exception number from Unicorn into the MIPS Cause register's exception code, where
 * the table has one, and a readable name. The table is fixed at compile time and
 * describe_exception only indexes it, so there is no state to set up. A code does not identify its
 * row: numbers 14, 25 and 26 share code 2.
 */
#include "mips_exception.h"

#include <cstddef>
#include <iterator>

namespace rk50 {

namespace {

// Unicorn 2's MIPS target numbers its exceptions as QEMU 5 does (target/mips/cpu.h).
constexpr mips_exception exceptions[] = {
    {0, std::nullopt, "reset", false},
    {1, std::nullopt, "soft reset", false},
    {2, std::nullopt, "debug single step", false},
    {3, std::nullopt, "debug interrupt", false},
    {4, std::nullopt, "debug data break on load", false},
    {5, std::nullopt, "debug data break on store", false},
    {6, std::nullopt, "non-maskable interrupt", false},
    {7, 24, "machine check", false},
    {8, 0, "interrupt", false},
    {9, std::nullopt, "debug data watch", false},
    {10, std::nullopt, "debug instruction break", false},
    {11, 23, "watch on instruction fetch", false},
    {12, 4, "address error on load or fetch", false},
    {13, 5, "address error on store", false},
    {14, 2, "TLB refill", false},
    {15, 6, "bus error on instruction fetch", false},
    {16, std::nullopt, "debug breakpoint", true},
    {17, 8, "system call", true},
    {18, 9, "breakpoint", true},
    {19, 11, "coprocessor unusable", true},
    {20, 10, "reserved instruction", true},
    {21, 12, "arithmetic overflow", false},
    {22, 13, "trap", false},
    {23, 15, "floating-point exception", false},
    {24, 23, "watch on data access", false},
    {25, 2, "TLB invalid on load", false},
    {26, 2, "TLB miss on load or fetch", false},
    {27, 3, "TLB miss on store", false},
    {28, 7, "bus error on load or store", false},
    {29, 25, "thread", false},
    {30, 22, "MDMX unusable", true},
    {31, 18, "coprocessor 2", false},
    {32, 30, "cache error", false},
    {33, 26, "DSP disabled", true},
    {34, 21, "MSA disabled", true},
    {35, 14, "MSA floating-point exception", false},
    {36, 20, "TLB execute inhibit", false},
    {37, 19, "TLB read inhibit", false},
};

// Looked up by row: each row's number is its index.
constexpr bool numbered_by_row() {
  for (size_t i = 0; i < std::size(exceptions); ++i) {
    if (exceptions[i].number != i) return false;
  }
  return true;
}
// Stops the build if a row is added, dropped or moved so that a number no longer equals its index;
// describe_exception would otherwise return another exception's row.
static_assert(numbered_by_row());

}  // namespace

mips_exception describe_exception(uint32_t number) {
  // Number 17 gives code 8 and the name "system call"; 38, one past the last row, falls through to
  // the unknown exception, which keeps the number and has no code.
  if (number < std::size(exceptions)) return exceptions[number];
  return {number, std::nullopt, "unknown exception", false};
}

}  // namespace rk50
