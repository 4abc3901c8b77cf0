// The board's RAM as the processor addresses it: 256 MiB from physical 0, seen through KSEG0
// (cached) and KSEG1 (uncached).
#pragma once

#include <cstdint>
#include <optional>

#include "memory_map.h"

namespace rk50 {

inline constexpr uint32_t ram_bytes = vorn::ram_size;

// The physical address (the offset into RAM) of [address, address + length) when all of it is RAM
// seen through KSEG0 or KSEG1.
constexpr std::optional<uint32_t> ram_offset(uint32_t address, uint64_t length) {
  if (address < vorn::mips::kseg0_base || address >= vorn::mips::kseg2_base) return std::nullopt;
  const uint32_t physical = address & vorn::mips::kseg_physical_mask;
  if (physical + length > ram_bytes) return std::nullopt;
  return physical;
}

constexpr bool is_kseg1(uint32_t address) {
  return (address & ~vorn::mips::kseg_physical_mask) == vorn::mips::kseg1_base;
}

}  // namespace rk50
