// Main routine of the loader. For now it only halts.
#include "memory_map.h"

extern "C" [[noreturn]] void boot_main(uint32_t, uint32_t, uint32_t, uint32_t) {
  for (;;) {
  }
}
