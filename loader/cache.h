// The processor's cache maintenance and ordering instructions, the only way the C++ code issues them.
#pragma once

#include <stdint.h>

#include "processor.h"

namespace vorn::cache {

// Primary data cache, Hit Writeback Invalidate, on the line holding address.
inline void data_writeback_invalidate(uint32_t address) {
  __asm__ volatile("cache %1, 0(%0)"
                   :
                   : "r"(address), "i"(MIPS_CACHE_D_HIT_WRITEBACK_INVALIDATE)
                   : "memory");
}

// Primary instruction cache, Hit Invalidate, on the line holding address.
inline void instruction_invalidate(uint32_t address) {
  __asm__ volatile("cache %1, 0(%0)" : : "r"(address), "i"(MIPS_CACHE_I_HIT_INVALIDATE) : "memory");
}

inline void sync() { __asm__ volatile("sync" : : : "memory"); }

}  // namespace vorn::cache
