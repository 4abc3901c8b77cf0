// LZMA decoding of a range-coded stream held whole in memory, in one call. The output region is
// the dictionary: each output byte is written once, in increasing address order, and matches copy
// from the bytes already written. The only other memory is the caller's probability workspace.
#pragma once

#include <stdint.h>

namespace vorn {

// The two results. Unscoped with a fixed 32-bit type so that it crosses extern "C" as a plain
// word: 0 is success, anything else a data error.
enum lzma_result : uint32_t {
  lzma_ok = 0,
  lzma_data_error = 1,
};

// Decodes the range-coded data that follows a stream's 13-byte header.
//   input, input_length: the range-coded bytes; bytes left over at the end are ignored.
//   output, output_size: exactly output_size bytes are produced on success; nothing is written
//                        beyond output + output_size.
//   workspace: lzma_workspace_cells(lc, lp) cells (memory_map.h); all are overwritten.
//   lc 0..8, lp 0..4, pb 0..4, taken as they are.
// A data error leaves the bytes produced until then in place and everything after them untouched.
// The dictionary size of the header is not needed: a distance may reach back to the first output
// byte and no further. An end-of-stream marker before output_size bytes is a data error, since the
// output would be incomplete; a marker after them is never read.
lzma_result lzma_decode(const uint8_t* input, uint32_t input_length, uint8_t* output,
                        uint32_t output_size, uint32_t* workspace, uint32_t lc, uint32_t lp,
                        uint32_t pb);

}  // namespace vorn

// The loader's decoding step (board only): decodes packed_bytes_left bytes from packed_read_pos
// to kernel_load_address, kernel_size bytes, with lzma_lc, lzma_lp, lzma_pb and the workspace at
// lzma_probs. Writes no variable. Returns lzma_ok (0) or lzma_data_error (1).
extern "C" vorn::lzma_result lzma_decode_kernel();
