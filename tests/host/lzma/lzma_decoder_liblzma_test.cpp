// Streams packed by liblzma decode to the bytes that were packed, for every lc/lp/pb that liblzma
// writes, dictionary sizes from 4 KiB to 64 MiB, with and without an end marker behind the data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode_harness.h"
#include "liblzma_codec.h"
#include "test_data.h"

namespace vorn::test {
namespace {

enum class content { kernel_like, random, zeros };

// One row of the table below. The name becomes the test's suffix, so it must be unique and made of
// characters gtest accepts.
struct packed_case {
  std::string name;
  content kind;
  size_t size;
  lzma_properties properties;
  bool end_marker;
  uint32_t preset;
};

std::vector<uint8_t> make_content(content kind, size_t size, uint64_t seed) {
  switch (kind) {
    case content::kernel_like:
      return kernel_like_data(size, seed);
    case content::random:
      return random_data(size, seed);
    // Leaves the switch for the zero-filled vector below.
    case content::zeros:
      break;
  }
  return std::vector<uint8_t>(size, 0);
}

// The decoder gets the output size and properties but not whether a marker follows, so both kinds
// of stream must give the same result. The size is narrowed to 32 bits, which limits data to under
// 4 GiB.
void expect_round_trip(const std::vector<uint8_t>& data, const liblzma_encode_options& options) {
  const std::vector<uint8_t> stream = liblzma_encode(data, options);
  const decode_outcome out =
      guarded_decode(stream, static_cast<uint32_t>(data.size()), options.properties);
  EXPECT_EQ(out.result, lzma_ok);
  EXPECT_EQ(first_difference(out.output, data), "");
}

class liblzma_stream_test : public testing::TestWithParam<packed_case> {};

TEST_P(liblzma_stream_test, DecodesToThePackedBytes) {
  const packed_case& c = GetParam();
  // Seeding from the size keeps each row reproducible; the one-byte rows use seed 2.
  const std::vector<uint8_t> data = make_content(c.kind, c.size, c.size + 1);
  expect_round_trip(data, {c.properties, c.end_marker, c.preset});
}

constexpr uint32_t KiB = 1024;
constexpr uint32_t MiB = 1024 * 1024;

// Properties are listed as lc, lp, pb, dictionary size. The 4 KiB dictionary is far smaller than
// its 512 KiB of data, so matches can reach back over only a small part of it, while the 64 MiB
// one is larger than its whole input. Zeros pack into long runs of matches, and random bytes
// mostly into literals.
INSTANTIATE_TEST_SUITE_P(
    Packed, liblzma_stream_test,
    testing::Values(
        packed_case{"Empty", content::kernel_like, 0, {3, 0, 2, 8 * MiB}, false, 6},
        packed_case{"EmptyWithMarker", content::kernel_like, 0, {3, 0, 2, 8 * MiB}, true, 6},
        packed_case{"OneByte", content::random, 1, {1, 2, 2, 8 * MiB}, false, 6},
        packed_case{"OneByteWithMarker", content::random, 1, {1, 2, 2, 8 * MiB}, true, 6},
        packed_case{"Shipped2MiB", content::kernel_like, 2 * MiB, {1, 2, 2, 8 * MiB}, false, 6},
        packed_case{"Shipped4MiBFast", content::kernel_like, 4 * MiB, {1, 2, 2, 8 * MiB}, true, 1},
        packed_case{"Dictionary4KiB", content::kernel_like, 512 * KiB, {3, 0, 2, 4 * KiB}, false,
                    6},
        packed_case{"Dictionary64MiB", content::kernel_like, 256 * KiB, {1, 2, 2, 64 * MiB},
                    false, 1},
        packed_case{"Random", content::random, 256 * KiB, {0, 0, 0, 1 * MiB}, false, 6},
        packed_case{"RandomWithMarker", content::random, 64 * KiB, {4, 0, 4, 1 * MiB}, true, 6},
        packed_case{"LongMatches", content::zeros, 1 * MiB, {3, 0, 2, 1 * MiB}, false, 6},
        packed_case{"LongMatchesWithMarker", content::zeros, 100 * KiB + 7, {0, 4, 0, 1 * MiB},
                    true, 9}),
    [](const testing::TestParamInfo<packed_case>& info) { return info.param.name; });

// Every lc/lp/pb liblzma writes (lc + lp at most 4), on input small enough to pack quickly;
// every other one ends with a marker.
TEST(LiblzmaStreams, EveryPropertyCombination) {
  // Packed anew for each combination; at 24 KiB it fits whole in the 64 KiB dictionary used below.
  const std::vector<uint8_t> data = kernel_like_data(24 * KiB, 7);
  int index = 0;
  for (uint32_t lc = 0; lc <= 4; ++lc) {
    // Leaves 5 + 4 + 3 + 2 + 1 = 15 pairs of lc and lp, so 75 streams with the five pb values.
    for (uint32_t lp = 0; lc + lp <= 4; ++lp) {
      for (uint32_t pb = 0; pb <= 4; ++pb) {
        // Names the combination in a failure, which would otherwise point only into the shared
        // helper.
        SCOPED_TRACE("lc " + std::to_string(lc) + " lp " + std::to_string(lp) + " pb " +
                     std::to_string(pb));
        // Odd indexes get the marker. Five pb values per pair is an odd count, so the choice flips
        // from one pair to the next: pb 0 has no marker at lc 0 lp 0 (index 0) but has one at lc 0
        // lp 1 (index 5).
        expect_round_trip(data, {{lc, lp, pb, 64 * KiB}, index++ % 2 == 1, 2});
      }
    }
  }
}

}  // namespace
}  // namespace vorn::test
