// libFuzzer target of the LZMA decoder core. Input layout: lzma_fuzz_input.h.
//
// Every input is decoded twice: by the decoder built with the host's choices and by the same
// source built with the board's (lzma_decode_board_config), which must end with the same result
// and leave the same output and workspace. Both read an exact-size heap copy of the input and
// write an exact-size workspace and an output region with nothing addressable around it, so the
// sanitizer catches any access beyond them. Where liblzma decodes the same data completely to the
// same known size, the decoder must succeed with the same bytes.
//
// The comparison holds only in that direction, since liblzma's success is the stricter one:
// - liblzma refuses a first range-coder byte other than 0 and requires the range coder's code to
//   be 0 at the end; the loader's decoder checks neither.
// - liblzma takes lc + lp only up to 4 and refuses the others outright; no comparison then.
// - liblzma limits distances to its dictionary size, which the loader's decoder ignores: it is
//   given at least the output size here, so that both limits are the bytes produced so far.
// - liblzma is told that no end marker may appear (the known size ends the stream); a marker
//   before the full output is an error for both, a marker behind it is read by neither.
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "liblzma_codec.h"
#include "lzma_decoder.h"
#include "lzma_fuzz_input.h"
#include "memory_map.h"

namespace vorn {
// The same source built with the board's choices (tests/fuzz/CMakeLists.txt).
lzma_result lzma_decode_board_config(const uint8_t* input, uint32_t input_length, uint8_t* output,
                                     uint32_t output_size, uint32_t* workspace, uint32_t lc,
                                     uint32_t lp, uint32_t pb);
}  // namespace vorn

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "lzma-decoder-fuzz: %s\n", what);
  std::abort();
}

// Workspaces of exactly the cells needed for each lc + lp, one set per build of the decoder,
// kept across inputs: every input overwrites all its cells anyway, and a fresh 12 MiB allocation
// per input (lc 8, lp 4) would cost more than the decoding. Exact sizes keep the sanitizer's
// check of the workspace's bounds.
uint32_t* workspace_for(int build, uint32_t lc, uint32_t lp) {
  static std::unique_ptr<uint32_t[]> workspaces[2][9 + 4];
  std::unique_ptr<uint32_t[]>& w = workspaces[build][lc + lp];
  if (!w) {
    w = std::make_unique_for_overwrite<uint32_t[]>(vorn::lzma_workspace_cells(lc, lp));
  }
  return w.get();
}

// An output region of `size` bytes at the start of a buffer of the largest size, kept across
// inputs (a fresh one would cost its page faults at every input). The rest of the buffer is
// poisoned, so that any access beyond the region is reported as one beyond an allocation would.
// Filled with one byte, so that both builds start from the same content.
uint8_t* output_for(int build, uint32_t size) {
  static std::unique_ptr<uint8_t[]> buffers[2];
  std::unique_ptr<uint8_t[]>& b = buffers[build];
  if (!b) {
    b = std::make_unique_for_overwrite<uint8_t[]>(vorn::fuzz::max_output);
  }
  ASAN_UNPOISON_MEMORY_REGION(b.get(), vorn::fuzz::max_output);
  std::memset(b.get(), 0xA5, size);
  ASAN_POISON_MEMORY_REGION(b.get() + size, vorn::fuzz::max_output - size);
  return b.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorn;
  if (size < fuzz::header_bytes) {
    return -1;  // not worth keeping in the corpus
  }
  const uint32_t properties = data[0] % 225u;
  const uint32_t lc = properties % 9;
  const uint32_t lp = properties / 9 % 5;
  const uint32_t pb = properties / 45;
  const uint32_t output_size =
      (data[1] | (uint32_t{data[2]} << 8) | (uint32_t{data[3]} << 16)) % (fuzz::max_output + 1);

  const size_t input_size = size - fuzz::header_bytes;
  const auto input = std::make_unique_for_overwrite<uint8_t[]>(input_size);
  std::memcpy(input.get(), data + fuzz::header_bytes, input_size);

  uint8_t* const output = output_for(0, output_size);
  uint32_t* const cells = workspace_for(0, lc, lp);
  const lzma_result result = lzma_decode(input.get(), static_cast<uint32_t>(input_size), output,
                                         output_size, cells, lc, lp, pb);
  if (result != lzma_ok && result != lzma_data_error) {
    fail("a result other than success or data error");
  }

  uint8_t* const board_output = output_for(1, output_size);
  uint32_t* const board_cells = workspace_for(1, lc, lp);
  const lzma_result board_result =
      lzma_decode_board_config(input.get(), static_cast<uint32_t>(input_size), board_output,
                               output_size, board_cells, lc, lp, pb);
  if (board_result != result) {
    fail("the board's build and the host's end with different results");
  }
  if (std::memcmp(output, board_output, output_size) != 0) {
    fail("the board's build and the host's leave different output");
  }
  if (std::memcmp(cells, board_cells, 4 * lzma_workspace_cells(lc, lp)) != 0) {
    fail("the board's build and the host's leave different workspace cells");
  }

  if (lc + lp > 4) {
    return 0;  // liblzma refuses these properties
  }
  static const auto reference = std::make_unique_for_overwrite<uint8_t[]>(fuzz::max_output);
  if (test::liblzma_decode_into({input.get(), input_size}, {reference.get(), output_size},
                                {lc, lp, pb, std::max<uint32_t>(output_size, 4096)})) {
    if (result != lzma_ok) {
      fail("liblzma decodes the stream, the decoder reports a data error");
    }
    if (!std::equal(reference.get(), reference.get() + output_size, output)) {
      fail("liblzma and the decoder produce different bytes");
    }
  }
  return 0;
}
