// The board's RAM as the processor addresses it: 256 MiB from physical 0, seen through KSEG0
// (cached) and KSEG1 (uncached).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "memory_map.h"
#include "numbers.h"

namespace rk50 {

// Unicorn's page: the unit of its memory map and of the translations it drops.
inline constexpr uint32_t page_size = 0x1000u;

// The physical address behind a KSEG0 or KSEG1 address; none for the mapped segments.
constexpr std::optional<uint32_t> kseg_physical(uint32_t address) {
  if (address < vorn::mips::kseg0_base || address >= vorn::mips::kseg2_base) return std::nullopt;
  return address & vorn::mips::kseg_physical_mask;
}

// The physical address (the offset into RAM) of [address, address + length) when all of it is RAM
// seen through KSEG0 or KSEG1.
constexpr std::optional<uint32_t> ram_offset(uint32_t address, uint64_t length) {
  const auto physical = kseg_physical(address);
  if (!physical || *physical + length > vorn::ram_size) return std::nullopt;
  return physical;
}

constexpr bool is_kseg1(uint32_t address) {
  return (address & ~vorn::mips::kseg_physical_mask) == vorn::mips::kseg1_base;
}

// RAM as the messages name it: "256 MiB at 0x80000000".
inline std::string ram_text() {
  return std::to_string(vorn::ram_size >> 20) + " MiB at " + vorn::hex(vorn::mips::kseg0_base);
}

}  // namespace rk50
