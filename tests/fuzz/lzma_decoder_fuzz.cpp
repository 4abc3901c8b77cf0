// libFuzzer target of the LZMA decoder core. Input layout: lzma_fuzz_input.h.
//
// Every input is decoded from an exact-size heap copy into an exact-size output and workspace,
// so the sanitizer catches any read beyond the input and any write beyond the output or the
// workspace. Where liblzma decodes the same data completely to the same known size, the decoder
// must succeed with the same bytes.
//
// The comparison holds only in that direction, since liblzma's success is the stricter one:
// - liblzma refuses a first range-coder byte other than 0 and requires the range coder's code to
//   be 0 at the end; the loader's decoder checks neither.
// - liblzma takes lc + lp only up to 4 and refuses the others outright; no comparison then.
// - liblzma limits distances to its dictionary size, which the loader's decoder ignores: it is
//   given at least the output size here, so that both limits are the bytes produced so far.
// - liblzma is told that no end marker may appear (the known size ends the stream); a marker
//   before the full output is an error for both, a marker behind it is read by neither.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "liblzma_codec.h"
#include "lzma_decoder.h"
#include "lzma_fuzz_input.h"
#include "memory_map.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "lzma-decoder-fuzz: %s\n", what);
  std::abort();
}

// One workspace of exactly the cells needed for each lc + lp, kept across inputs: every input
// overwrites all its cells anyway, and a fresh 12 MiB allocation per input (lc 8, lp 4) would
// cost more than the decoding. Exact sizes keep the sanitizer's check of the workspace's bounds.
uint32_t* workspace_for(uint32_t lc, uint32_t lp) {
  static std::unique_ptr<uint32_t[]> workspaces[9 + 4];
  std::unique_ptr<uint32_t[]>& w = workspaces[lc + lp];
  if (!w) {
    w = std::make_unique_for_overwrite<uint32_t[]>(vorn::lzma_workspace_cells(lc, lp));
  }
  return w.get();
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

  // Exact sizes, so that the sanitizer sees any access beyond them. The output is left
  // uninitialised: only what the decoder produces is compared, and a large output that a short
  // input never fills costs no page faults.
  const size_t input_size = size - fuzz::header_bytes;
  const auto input = std::make_unique_for_overwrite<uint8_t[]>(input_size);
  std::memcpy(input.get(), data + fuzz::header_bytes, input_size);
  const auto output = std::make_unique_for_overwrite<uint8_t[]>(output_size);

  const lzma_result result = lzma_decode(input.get(), static_cast<uint32_t>(input_size),
                                         output.get(), output_size, workspace_for(lc, lp), lc, lp,
                                         pb);
  if (result != lzma_ok && result != lzma_data_error) {
    fail("a result other than success or data error");
  }

  if (lc + lp > 4) {
    return 0;  // liblzma refuses these properties
  }
  const auto reference = std::make_unique_for_overwrite<uint8_t[]>(output_size);
  if (test::liblzma_decode_into({input.get(), input_size}, {reference.get(), output_size},
                                {lc, lp, pb, std::max<uint32_t>(output_size, 4096)})) {
    if (result != lzma_ok) {
      fail("liblzma decodes the stream, the decoder reports a data error");
    }
    if (!std::equal(reference.get(), reference.get() + output_size, output.get())) {
      fail("liblzma and the decoder produce different bytes");
    }
  }
  return 0;
}
