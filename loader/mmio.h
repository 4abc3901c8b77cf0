// The one way the loader reads and writes a device register: a single volatile 32-bit access.
#pragma once

#include <stdint.h>

namespace vorn::mmio {

inline uint32_t read32(uint32_t address) {
  return *reinterpret_cast<volatile uint32_t*>(address);
}

inline void write32(uint32_t address, uint32_t value) {
  *reinterpret_cast<volatile uint32_t*>(address) = value;
}

}  // namespace vorn::mmio
