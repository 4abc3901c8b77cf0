/*
 * Packs buffers with pack_kernel and checks the stream against liblzma and the expected header
 * fields. The main test decodes each stream twice: decode_alone believes the header, while
 * decode_strict skips it and is told the properties and size, so a wrong header and wrong data
 * fail separately. Both readers set up an lzma_stream and hand it to run_decoder, which makes the
 * one decoding call and frees the decoder. The last test covers option sets that must be refused
 * with a tool_error.
 */
#include <gtest/gtest.h>
#include <lzma.h>

#include <string>
#include <vector>

#include "lzma_header.h"
#include "lzma_pack.h"
#include "test_data.h"
#include "test_support.h"
#include "tool_error.h"

namespace {

struct decoded {
  lzma_ret ret;
  std::vector<uint8_t> bytes;
  size_t input_left;
};

decoded run_decoder(lzma_stream& strm, std::span<const uint8_t> input, size_t output_size) {
  // The 64 spare bytes let a stream that decodes to too much show up as a longer result instead of
  // being clipped at the expected size.
  decoded out{LZMA_OK, std::vector<uint8_t>(output_size + 64), 0};
  strm.next_in = input.data();
  strm.avail_in = input.size();
  strm.next_out = out.bytes.data();
  strm.avail_out = out.bytes.size();
  // All input and output room is supplied up front, so one call with LZMA_FINISH is enough to
  // reach the end of a good stream.
  out.ret = lzma_code(&strm, LZMA_FINISH);
  out.bytes.resize(out.bytes.size() - strm.avail_out);
  out.input_left = strm.avail_in;
  lzma_end(&strm);
  return out;
}

// The .lzma reader: header and data as the format defines them.
decoded decode_alone(std::span<const uint8_t> stream, size_t output_size) {
  lzma_stream strm = LZMA_STREAM_INIT;
  EXPECT_EQ(lzma_alone_decoder(&strm, UINT64_MAX), LZMA_OK);
  return run_decoder(strm, stream, output_size);
}

// The raw data alone with the known size, refusing an end-of-stream marker.
decoded decode_strict(std::span<const uint8_t> stream, uint32_t lc, uint32_t lp, uint32_t pb,
                      uint64_t size) {
  lzma_options_lzma options{};
  // The preset fills every field first, and the lines below override some of them. Its dictionary
  // size stays in use whatever the stream's header says.
  lzma_lzma_preset(&options, 6);
  options.lc = lc;
  options.lp = lp;
  options.pb = pb;
  // With no flag set, LZMA1EXT does not allow an end marker when the size is known.
  options.ext_flags = 0;
  lzma_set_ext_size(options, size);
  const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream strm = LZMA_STREAM_INIT;
  EXPECT_EQ(lzma_raw_decoder(&strm, filters), LZMA_OK);
  // Needs a stream at least as long as the header, since subspan does not check the offset.
  return run_decoder(strm, stream.subspan(vorn::lzma_header_size), static_cast<size_t>(size));
}

TEST(LzmaPack, HeaderAndDataWithoutEndMarker) {
  struct example {
    vorn::pack_options options;
    uint8_t properties;
  };
  // The properties byte is (pb * 5 + lp) * 9 + lc: lc 1, lp 2, pb 2 give 12 * 9 + 1 = 109 = 0x6D,
  // and lc 0, lp 4, pb 4 give 24 * 9 = 216.
  const example examples[] = {
      {{}, 0x6D},                        // defaults: lc 1, lp 2, pb 2, 8 MiB
      {{3, 0, 2, 1u << 20, 6}, 0x5D},
      {{0, 0, 0, 4096, 0}, 0x00},
      {{0, 4, 4, 65536, 9}, 216},
      {{4, 0, 0, 8u << 20, 1}, 4},
  };
  const auto kernel = vorn::test::kernel_like_data(40000, 3);
  for (const auto& e : examples) {
    const auto& o = e.options;
    SCOPED_TRACE("lc " + std::to_string(o.lc) + " lp " + std::to_string(o.lp) + " pb " +
                 std::to_string(o.pb) + " preset " + std::to_string(o.preset));
    const auto stream = vorn::pack_kernel(kernel, o);
    const auto header = vorn::read_lzma_header(stream);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->properties, e.properties);
    EXPECT_EQ(header->dict_size, o.dict_size);
    EXPECT_EQ(header->uncompressed_size, kernel.size());
    EXPECT_LT(stream.size(), kernel.size());

    const auto alone = decode_alone(stream, kernel.size());
    EXPECT_EQ(alone.ret, LZMA_STREAM_END);
    EXPECT_EQ(alone.bytes, kernel);

    // A marker would be a data error here, and trailing bytes would be left over.
    const auto strict = decode_strict(stream, o.lc, o.lp, o.pb, kernel.size());
    EXPECT_EQ(strict.ret, LZMA_STREAM_END);
    EXPECT_EQ(strict.bytes, kernel);
    EXPECT_EQ(strict.input_left, 0u);
  }
}

TEST(LzmaPack, IncompressibleKernel) {
  const auto kernel = vorn::test::random_data(5000, 11);
  // Random bytes need not shrink, so no size is compared here. The 1, 2, 2 below repeat the
  // default options and must follow them if they change.
  const auto stream = vorn::pack_kernel(kernel, {});
  EXPECT_EQ(decode_strict(stream, 1, 2, 2, kernel.size()).bytes, kernel);
}

TEST(LzmaPack, RefusesOptionsItCannotEncode) {
  struct example {
    vorn::pack_options options;
    const char* message;
  };
  // The row with lc 9 also breaks the lc + lp limit, yet expects the properties message: the range
  // of each value is reported before the sum.
  const example examples[] = {
      {{3, 2, 2, 1u << 20, 6}, "lc 3, lp 2, pb 2: liblzma's encoder allows lc + lp of at most 4"},
      {{5, 0, 0, 1u << 20, 6}, "liblzma's encoder allows lc + lp of at most 4"},
      {{9, 0, 0, 1u << 20, 6}, "lc 9, lp 0, pb 0 give no stream properties byte below 225"},
      {{0, 5, 0, 1u << 20, 6}, "give no stream properties byte below 225"},
      {{0, 0, 5, 1u << 20, 6}, "give no stream properties byte below 225"},
      {{1, 2, 2, 4095, 6}, "dictionary of 4095 bytes is below liblzma's minimum of 4096"},
      {{1, 2, 2, 0x60000001, 6}, "dictionary of 1610612737 bytes is above liblzma's maximum of 1610612736"},
      {{1, 2, 2, 1u << 20, 10}, "preset 10 is not one of 0..9"},
  };
  const std::vector<uint8_t> kernel(100, 1);
  for (const auto& e : examples) {
    try {
      vorn::pack_kernel(kernel, e.options);
      // Reached only if nothing was thrown; the failure is not fatal, so the remaining rows still
      // run.
      ADD_FAILURE() << "accepted: " << e.message;
    } catch (const vorn::tool_error& error) {
      EXPECT_NE(std::string(error.what()).find(e.message), std::string::npos) << error.what();
    }
  }
}

}  // namespace
