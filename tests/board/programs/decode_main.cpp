// Board test program: decodes the stream behind it with the board-compiled decoder, the inputs
// set from the stream's header as the loader sets them, then halts with the result in v0.
#include "lzma_decoder.h"
#include "memory_map.h"

extern "C" [[noreturn]] void boot_main(uint32_t, uint32_t, uint32_t, uint32_t) {
  const unsigned char* header = packed_stream;
  const uint32_t properties = header[0];
  lzma_lc = properties % 9;
  lzma_lp = (properties / 9) % 5;
  lzma_pb = properties / 45;
  kernel_size = header[5] | (header[6] << 8) | (header[7] << 16) | (static_cast<uint32_t>(header[8]) << 24);
  kernel_base = vorn::kernel_load_address;
  packed_read_pos = reinterpret_cast<uint32_t>(header + 13);
  packed_bytes_left = static_cast<uint32_t>(loader_image_end - header - 13);
  lzma_probs = reinterpret_cast<uint32_t>(stack_top);

  register uint32_t result __asm__("$2") = lzma_decode_kernel();
  __asm__ volatile("1: b 1b\n nop" : : "r"(result));
  __builtin_unreachable();
}
