// The loader's decoding step: the decoder core applied to the loader's variables.
#include "lzma_decoder.h"
#include "memory_map.h"

extern "C" vorn::lzma_result lzma_decode_kernel() {
  return vorn::lzma_decode(reinterpret_cast<const uint8_t*>(uintptr_t{packed_read_pos}),
                           packed_bytes_left,
                           reinterpret_cast<uint8_t*>(uintptr_t{vorn::kernel_load_address}),
                           kernel_size, reinterpret_cast<uint32_t*>(uintptr_t{lzma_probs}),
                           lzma_lc, lzma_lp, lzma_pb);
}
