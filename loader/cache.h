// The processor's cache maintenance and ordering instructions, the only way the C++ code issues them.
#pragma once

#include <stdint.h>

namespace vorn::cache {

// Primary data cache, Hit Writeback Invalidate, on the line holding address.
inline void data_writeback_invalidate(uint32_t address) {
  __asm__ volatile("cache 0x15, 0(%0)" : : "r"(address) : "memory");
}

// Primary instruction cache, Hit Invalidate, on the line holding address.
inline void instruction_invalidate(uint32_t address) {
  __asm__ volatile("cache 0x10, 0(%0)" : : "r"(address) : "memory");
}

inline void sync() { __asm__ volatile("sync" : : : "memory"); }

}  // namespace vorn::cache
