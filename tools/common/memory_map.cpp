#include "memory_map.h"

namespace vorn {

memory_map derive_memory_map(uint32_t image_size) {
  memory_map map{};
  map.image_size = image_size;
  map.image_end = loader_link_address + image_size;
  const uint32_t rounded = (image_size + (cache_line - 1)) & ~(cache_line - 1);
  map.bss_start = loader_link_address + rounded + copy_tail;
  map.bss_end = map.bss_start + variables_size;
  map.stack_top = map.bss_end + stack_size;
  map.initial_sp = map.stack_top - 16;
  map.copy_bytes = map.bss_start - loader_link_address;
  return map;
}

}  // namespace vorn
