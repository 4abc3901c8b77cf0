#include "loader_map.h"

namespace vorn {
namespace {

// The one rule that places everything beyond the image, in 64 bits; the map's 32-bit addresses
// are this value taken modulo 2^32.
uint64_t bss_start_for(uint64_t image_size) {
  const uint64_t rounded = (image_size + (mips::cache_line_size - 1)) & ~uint64_t{mips::cache_line_size - 1};
  return loader_link_address + rounded + copy_tail;
}

}  // namespace

memory_map derive_memory_map(uint32_t image_size) {
  memory_map map{};
  map.image_size = image_size;
  map.image_end = loader_link_address + image_size;
  map.bss_start = static_cast<uint32_t>(bss_start_for(image_size));
  map.bss_end = map.bss_start + variables_size;
  map.stack_top = map.bss_end + stack_size;
  map.initial_sp = map.stack_top - stack_reserve;
  map.copy_bytes = map.bss_start - loader_link_address;
  return map;
}

uint64_t lzma_workspace_start(uint64_t image_size) {
  return bss_start_for(image_size) + variables_size + stack_size;
}

}  // namespace vorn
