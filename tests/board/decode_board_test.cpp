// The board-compiled decoder against the host build of the same decoder: the test
// program decode_main sets the loader's variables from the stream's header and calls
// lzma_decode_kernel on the emulated board; the host decodes the same stream into a region that
// holds what the board's RAM held there before the run. Both must end with the same result and
// leave the same output region and the same workspace cells, the variables as decode_main set
// them, and no store outside what the memory map lets the loader write.
//
// Streams: kernel-like data of 1.5 MiB packed as the shipped kernel is, smaller ones for other
// properties (lc 8, lp 4, pb 4 and lc = lp = pb = 0 from the symbol-level writer, which liblzma
// cannot pack), and data-error streams whose point of failure the writer knows, so that the
// bytes left in place are checked exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "lzma_header.h"
#include "lzma_decoder.h"
#include "lzma_pack.h"
#include "lzma_stream_writer.h"
#include "loader_map.h"
#include "test_data.h"

namespace {

constexpr uint32_t output_address = 0x80001000u;  // kernel_load_address
constexpr uint8_t ram_fill_byte = 0xA5;
constexpr uint32_t reg_v0 = 2;
// Bytes after the output region that must keep what they held before the run.
constexpr uint32_t margin = 4096;

uint8_t properties_byte(uint32_t lc, uint32_t lp, uint32_t pb) {
  return static_cast<uint8_t>(lc + 9 * (lp + 5 * pb));
}

// The writer's symbols behind a header that states SIZE.
std::vector<uint8_t> written_stream(vorn::test::lzma_stream_writer& writer, uint32_t lc,
                                    uint32_t lp, uint32_t pb, uint64_t size) {
  const auto header = vorn::encode_lzma_header({properties_byte(lc, lp, pb), 8u << 20, size});
  std::vector<uint8_t> stream(header.begin(), header.end());
  const std::vector<uint8_t> data = writer.finish();
  stream.insert(stream.end(), data.begin(), data.end());
  return stream;
}

struct decode_case {
  std::string name;
  std::function<std::vector<uint8_t>()> stream;  // a whole LZMA-alone stream
  vorn::lzma_result expected;
  // The bytes the decoder produces before it ends: all of them, or those before the failure.
  std::function<std::vector<uint8_t>()> produced;
};

void PrintTo(const decode_case& c, std::ostream* os) { *os << c.name; }

struct stream_facts {
  uint32_t lc, lp, pb, size;
};

stream_facts facts_of(std::span<const uint8_t> stream) {
  const uint32_t properties = stream[0];
  uint32_t size = 0;
  for (int i = 3; i >= 0; --i) {
    size = (size << 8) | stream[5 + i];
  }
  return {properties % 9, properties / 9 % 5, properties / 45, size};
}

std::string first_difference(std::span<const uint8_t> got, std::span<const uint8_t> expected) {
  if (got.size() != expected.size()) {
    return "sizes differ: " + std::to_string(got.size()) + " against " +
           std::to_string(expected.size());
  }
  const auto diff = std::mismatch(got.begin(), got.end(), expected.begin());
  if (diff.first == got.end()) {
    return "";
  }
  char text[96];
  std::snprintf(text, sizeof text, "first difference at offset 0x%zx: 0x%02X instead of 0x%02X",
                static_cast<size_t>(diff.first - got.begin()), *diff.first, *diff.second);
  return text;
}

class decode_on_board : public testing::TestWithParam<decode_case> {};

TEST_P(decode_on_board, GivesWhatTheHostBuildGives) {
  const decode_case& c = GetParam();
  const std::vector<uint8_t> stream = c.stream();
  const stream_facts f = facts_of(stream);
  const std::vector<uint8_t> produced = c.produced();
  ASSERT_LE(produced.size(), f.size);

  const vorn::composed_image composed =
      board_test::compose_program(stream, VORN_DECODE_PROGRAM_OBJECT);
  rk50::board_config config;
  config.fill = {false, ram_fill_byte, 0};
  config.check_writes = true;
  const board_test::boot b = board_test::run_image(composed.image, config);
  const rk50::board& board = *b.board;

  // What the output region and the margin behind it held before the run: the loaded segment
  // (the firmware puts loader.bin at the output address), then the RAM fill.
  const uint32_t region = f.size + margin;
  std::vector<uint8_t> before(region, ram_fill_byte);
  std::copy_n(composed.loader_bin.begin(), std::min<size_t>(composed.loader_bin.size(), region),
              before.begin());

  // The host build of the decoder on the same range-coded bytes, into the same old content.
  std::vector<uint8_t> host_region = before;
  std::vector<uint32_t> host_cells(vorn::lzma_workspace_bytes(f.lc, f.lp) / 4);
  const vorn::lzma_result host_result =
      vorn::lzma_decode(stream.data() + 13, static_cast<uint32_t>(stream.size() - 13),
                        host_region.data(), f.size, host_cells.data(), f.lc, f.lp, f.pb);
  ASSERT_EQ(host_result, c.expected) << "the host build";
  std::vector<uint8_t> expected_region = before;
  std::copy(produced.begin(), produced.end(), expected_region.begin());
  ASSERT_EQ(first_difference(host_region, expected_region), "") << "the host build";

  // The board: halted in decode_main with the result in v0.
  ASSERT_EQ(b.result.how, rk50::outcome::halt)
      << rk50::outcome_name(b.result.how) << " " << b.result.fault;
  EXPECT_EQ(b.result.gpr[reg_v0], static_cast<uint32_t>(c.expected))
      << "lzma_decode_kernel's result";
  EXPECT_EQ(first_difference(board.read_memory(output_address, region), host_region), "")
      << "the output region and the " << margin << " bytes behind it";

  const uint32_t stack_top = board_test::symbol(composed.loader_elf, "stack_top");
  const auto cells = board.read_memory(stack_top, static_cast<uint32_t>(4 * host_cells.size()));
  const auto host_cell_bytes = std::span(reinterpret_cast<const uint8_t*>(host_cells.data()),
                                         4 * host_cells.size());
  EXPECT_EQ(first_difference(cells, host_cell_bytes), "") << "the workspace cells";

  // The variables as decode_main set them: the decoder writes none.
  const uint32_t stream_address = board_test::symbol(composed.loader_elf, "packed_stream");
  const uint32_t image_end = board_test::symbol(composed.loader_elf, "loader_image_end");
  const uint32_t variables[8] = {image_end - stream_address - 13, stream_address + 13, f.lc,
                                 f.lp, f.pb, stack_top, f.size, output_address};
  const uint32_t bss_start = board_test::symbol(composed.loader_elf, "bss_start");
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(board.read_word(bss_start + 4 * i), variables[i]) << "variable " << i;
  }

  EXPECT_EQ(board.write_violation_count(), 0u)
      << "first at 0x" << std::hex
      << (board.write_violations().empty() ? 0 : board.write_violations().front().address);
}

// Kernel-like data packed as vorn-image packs the kernel, but with the given properties.
decode_case packed_case(std::string name, size_t size, uint32_t lc, uint32_t lp, uint32_t pb) {
  const auto data = [size] { return vorn::test::kernel_like_data(size, size); };
  return {std::move(name),
          [=] {
            vorn::pack_options options;
            options.lc = lc;
            options.lp = lp;
            options.pb = pb;
            return vorn::pack_kernel(data(), options);
          },
          vorn::lzma_ok, data};
}

// Symbols from the writer, with the size they produce stated in the header.
decode_case written_case(std::string name, uint32_t lc, uint32_t lp, uint32_t pb,
                         std::function<void(vorn::test::lzma_stream_writer&)> write) {
  const auto produced = [=] {
    vorn::test::lzma_stream_writer w(lc, lp, pb);
    write(w);
    return w.produced();
  };
  return {std::move(name),
          [=] {
            vorn::test::lzma_stream_writer w(lc, lp, pb);
            write(w);
            const uint64_t size = w.produced().size();
            return written_stream(w, lc, lp, pb, size);
          },
          vorn::lzma_ok, produced};
}

// A data error: the writer's symbols (lc 1, lp 2, pb 2), the stated size, how many of the
// produced bytes come before the failure, and how many range-coded bytes to keep (0: all).
decode_case refused_case(std::string name,
                         std::function<void(vorn::test::lzma_stream_writer&)> write, uint32_t size,
                         size_t in_place, size_t cut_to = 0) {
  const auto produced = [=] {
    vorn::test::lzma_stream_writer w(1, 2, 2);
    write(w);
    return std::vector<uint8_t>(w.produced().begin(), w.produced().begin() + in_place);
  };
  return {std::move(name),
          [=] {
            vorn::test::lzma_stream_writer w(1, 2, 2);
            write(w);
            std::vector<uint8_t> stream = written_stream(w, 1, 2, 2, size);
            if (cut_to != 0) {
              stream.resize(13 + cut_to);
            }
            return stream;
          },
          vorn::lzma_data_error, produced};
}

// 2000 literals, cut within the first literal from the 1500th on that reads an input byte of its
// own: the byte that its decoding needs is missing, and the bytes of the literals before it stay.
decode_case cut_case() {
  const auto write = [](vorn::test::lzma_stream_writer& w) {
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i) {
      w.literal(static_cast<uint8_t>(random()));
    }
  };
  vorn::test::lzma_stream_writer w(1, 2, 2);
  write(w);
  const auto& ends = w.symbol_ends();
  size_t k = 1499;
  while (ends[k].input_read == ends[k - 1].input_read) {
    ++k;  // a literal that reads a byte of its own
  }
  return refused_case("CutWithinALiteral", write, 2000, ends[k - 1].produced,
                      ends[k].input_read - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Decode, decode_on_board,
    testing::Values(
        packed_case("KernelLike1536KiB", 1536 * 1024, 1, 2, 2),
        packed_case("KernelLikeLc0Lp4Pb4", 192 * 1024, 0, 4, 4),
        packed_case("KernelLikeLc4Lp0Pb0", 192 * 1024, 4, 0, 0),
        written_case("WrittenLc8Lp4Pb4", 8, 4, 4,
                     [](vorn::test::lzma_stream_writer& w) {
                       vorn::test::write_varied_symbols(w, 1, 4000);
                     }),
        written_case("WrittenLc0Lp0Pb0", 0, 0, 0,
                     [](vorn::test::lzma_stream_writer& w) {
                       vorn::test::write_varied_symbols(w, 2, 4000);
                     }),
        cut_case(),
        refused_case(
            "DistanceOneBeyondTheOutput",
            [](vorn::test::lzma_stream_writer& w) {
              w.literals(vorn::test::random_data(1000, 8));
              w.match(500, 30);
              w.match(1031, 2);
              w.literals(vorn::test::random_data(100, 9));
            },
            1132, 1030),
        refused_case(
            "ShortRepAsTheFirstSymbol",
            [](vorn::test::lzma_stream_writer& w) {
              w.short_rep();
              w.literals(vorn::test::random_data(100, 10));
            },
            101, 0),
        refused_case(
            "EndMarkerBeforeKernelSize",
            [](vorn::test::lzma_stream_writer& w) {
              w.literals(vorn::test::random_data(700, 11));
              w.rep_match(0, 50);
              w.end_marker();
              w.literals(vorn::test::random_data(100, 12));
            },
            850, 750)),
    [](const testing::TestParamInfo<decode_case>& info) { return info.param.name; });

}  // namespace
