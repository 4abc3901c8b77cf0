#include "mips_exception.h"

#include <algorithm>
#include <iterator>

namespace rk50 {

namespace {

using site = fault_site;

// Unicorn 2's MIPS target numbers its exceptions as QEMU 5 does (target/mips/cpu.h).
constexpr mips_exception exceptions[] = {
    {0, std::nullopt, "reset", site::block_start},
    {1, std::nullopt, "soft reset", site::block_start},
    {2, std::nullopt, "debug single step", site::block_start},
    {3, std::nullopt, "debug interrupt", site::block_start},
    {4, std::nullopt, "debug data break on load", site::load},
    {5, std::nullopt, "debug data break on store", site::store},
    {6, std::nullopt, "non-maskable interrupt", site::block_start},
    {7, 24, "machine check", site::block_start},
    {8, 0, "interrupt", site::block_start},
    {9, std::nullopt, "debug data watch", site::block_start},
    {10, std::nullopt, "debug instruction break", site::block_start},
    {11, 23, "watch on instruction fetch", site::block_start},
    {12, 4, "address error on load or fetch", site::load},
    {13, 5, "address error on store", site::store},
    {14, 2, "TLB refill", site::load},
    {15, 6, "bus error on instruction fetch", site::block_start},
    {16, std::nullopt, "debug breakpoint", site::last_instruction},
    {17, 8, "system call", site::last_instruction},
    {18, 9, "breakpoint", site::last_instruction},
    {19, 11, "coprocessor unusable", site::last_instruction},
    {20, 10, "reserved instruction", site::last_instruction},
    {21, 12, "arithmetic overflow", site::overflow},
    {22, 13, "trap", site::trap},
    {23, 15, "floating-point exception", site::last_instruction},
    {24, 23, "watch on data access", site::block_start},
    {25, 2, "TLB invalid on load", site::load},
    {26, 2, "TLB miss on load or fetch", site::load},
    {27, 3, "TLB miss on store", site::store},
    {28, 7, "bus error on load or store", site::block_start},
    {29, 25, "thread", site::last_instruction},
    {30, 22, "MDMX unusable", site::last_instruction},
    {31, 18, "coprocessor 2", site::last_instruction},
    {32, 30, "cache error", site::block_start},
    {33, 26, "DSP disabled", site::last_instruction},
    {34, 21, "MSA disabled", site::last_instruction},
    {35, 14, "MSA floating-point exception", site::last_instruction},
    {36, 20, "TLB execute inhibit", site::block_start},
    {37, 19, "TLB read inhibit", site::load},
};

}  // namespace

mips_exception describe_exception(uint32_t number) {
  const auto found = std::find_if(std::begin(exceptions), std::end(exceptions),
                                  [number](const mips_exception& e) { return e.number == number; });
  if (found != std::end(exceptions)) return *found;
  return {number, std::nullopt, "unknown exception", site::block_start};
}

}  // namespace rk50
