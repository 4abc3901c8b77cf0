// Decoding paths and refusals, on streams written symbol by symbol.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "decode_harness.h"
#include "liblzma_codec.h"
#include "lzma_stream_writer.h"
#include "memory_map.h"
#include "test_data.h"

namespace vorn::test {
namespace {

std::string describe(const lzma_properties& p) {
  return "lc " + std::to_string(p.lc) + " lp " + std::to_string(p.lp) + " pb " +
         std::to_string(p.pb);
}

struct written_stream {
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> produced;
  std::vector<lzma_stream_writer::symbol_end> ends;
};

written_stream write(const lzma_properties& p, const std::function<void(lzma_stream_writer&)>& f) {
  lzma_stream_writer w(p.lc, p.lp, p.pb);
  f(w);
  written_stream s{{}, w.produced(), w.symbol_ends()};
  s.bytes = w.finish();
  return s;
}

std::span<const uint8_t> first(const std::vector<uint8_t>& bytes, size_t count) {
  return std::span<const uint8_t>(bytes).first(count);
}

const lzma_properties shipped{1, 2, 2};

const lzma_properties property_table[] = {
    {0, 0, 0}, {1, 2, 2}, {3, 0, 2}, {4, 0, 4}, {0, 4, 1}, {2, 2, 3}, {8, 0, 0}, {8, 4, 4},
};

TEST(StreamWriter, LiblzmaDecodesWhatItWrites) {
  for (const lzma_properties& p : property_table) {
    if (p.lc + p.lp > 4) {
      continue;  // beyond what liblzma takes
    }
    SCOPED_TRACE(describe(p));
    const written_stream s = write(p, [](lzma_stream_writer& w) { write_varied_symbols(w, 1, 3000); });
    const auto decoded = liblzma_decode(s.bytes, s.produced.size(), {p.lc, p.lp, p.pb, 1u << 24});
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(first_difference(*decoded, s.produced), "");
  }
}

TEST(LzmaDecoder, DecodesEveryPathForAnyProperties) {
  for (const lzma_properties& p : property_table) {
    SCOPED_TRACE(describe(p));
    const written_stream s = write(p, [](lzma_stream_writer& w) { write_varied_symbols(w, 2, 3000); });
    const decode_outcome out = guarded_decode(s.bytes, static_cast<uint32_t>(s.produced.size()), p);
    EXPECT_EQ(out.result, lzma_ok);
    EXPECT_EQ(first_difference(out.output, s.produced), "");
  }
}

// Cut anywhere, a stream gives a data error with exactly the bytes of the symbols that could be
// decoded completely; that covers too few start bytes, a normalisation without input in every
// kind of symbol, and the final normalisation.
TEST(LzmaDecoder, CutStreamKeepsTheBytesOfCompleteSymbols) {
  for (const lzma_properties& p : {shipped, lzma_properties{0, 0, 4}}) {
    SCOPED_TRACE(describe(p));
    const written_stream s = write(p, [](lzma_stream_writer& w) { write_varied_symbols(w, 3, 120); });
    const auto size = static_cast<uint32_t>(s.produced.size());
    for (size_t cut = 0; cut < s.bytes.size(); ++cut) {
      size_t produced = 0;
      for (const auto& end : s.ends) {
        if (end.input_read <= cut) {
          produced = end.produced;
        }
      }
      SCOPED_TRACE("cut to " + std::to_string(cut) + " bytes");
      const decode_outcome out = guarded_decode(first(s.bytes, cut), size, p);
      ASSERT_EQ(out.result, lzma_data_error);
      ASSERT_EQ(first_difference(out.output, expected_region(s.produced, produced, size)), "");
    }
    EXPECT_EQ(guarded_decode(s.bytes, size, p).result, lzma_ok);
  }
}

// Literals until the coder shifts out a byte after the last one: the final normalisation then
// needs the stream's last byte although every output byte is already decoded.
TEST(LzmaDecoder, FinalNormalisationNeedsItsByte) {
  lzma_stream_writer w(shipped.lc, shipped.lp, shipped.pb);
  do {
    w.literal(static_cast<uint8_t>('a' + w.produced().size() % 7));
  } while (w.symbol_ends().back().input_read == w.symbol_ends().back().input_to_stop);
  const std::vector<uint8_t> produced = w.produced();
  const std::vector<uint8_t> bytes = w.finish();
  const auto size = static_cast<uint32_t>(produced.size());

  const decode_outcome cut = guarded_decode(first(bytes, bytes.size() - 1), size, shipped);
  EXPECT_EQ(cut.result, lzma_data_error);
  EXPECT_EQ(first_difference(cut.output, produced), "");
  const decode_outcome whole = guarded_decode(bytes, size, shipped);
  EXPECT_EQ(whole.result, lzma_ok);
  EXPECT_EQ(first_difference(whole.output, produced), "");
}

struct first_symbol_case {
  std::string name;
  std::function<void(lzma_stream_writer&)> write;
};

class refused_first_symbol : public testing::TestWithParam<first_symbol_case> {};

TEST_P(refused_first_symbol, IsADataErrorWithNothingWritten) {
  const first_symbol_case& c = GetParam();
  const written_stream s = write(shipped, [&c](lzma_stream_writer& w) {
    c.write(w);
    w.literals(random_data(20, 4));
  });
  const decode_outcome out = guarded_decode(s.bytes, 32, shipped);
  EXPECT_EQ(out.result, lzma_data_error);
  EXPECT_EQ(first_difference(out.output, expected_region({}, 0, 32)), "");
}

INSTANTIATE_TEST_SUITE_P(
    FirstSymbol, refused_first_symbol,
    testing::Values(
        first_symbol_case{"NewMatch", [](lzma_stream_writer& w) { w.match(1, 2); }},
        first_symbol_case{"Rep0", [](lzma_stream_writer& w) { w.rep_match(0, 5); }},
        first_symbol_case{"Rep1", [](lzma_stream_writer& w) { w.rep_match(1, 2); }},
        first_symbol_case{"Rep2", [](lzma_stream_writer& w) { w.rep_match(2, 20); }},
        first_symbol_case{"Rep3", [](lzma_stream_writer& w) { w.rep_match(3, 273); }},
        first_symbol_case{"ShortRep", [](lzma_stream_writer& w) { w.short_rep(); }},
        first_symbol_case{"EndMarker", [](lzma_stream_writer& w) { w.end_marker(); }}),
    [](const testing::TestParamInfo<first_symbol_case>& info) { return info.param.name; });

// After n bytes a distance of n copies from the first byte; n + 1 reaches before it.
TEST(LzmaDecoder, DistanceReachesTheFirstByteAndNoFurther) {
  for (uint32_t n : {1u, 2u, 17u, 1000u, 70000u}) {
    SCOPED_TRACE("after " + std::to_string(n) + " bytes");
    const std::vector<uint8_t> head = random_data(n, n);
    const written_stream good = write(shipped, [&](lzma_stream_writer& w) {
      w.literals(head);
      w.match(n, 5);
    });
    const decode_outcome ok = guarded_decode(good.bytes, n + 5, shipped);
    EXPECT_EQ(ok.result, lzma_ok);
    EXPECT_EQ(first_difference(ok.output, good.produced), "");
    EXPECT_EQ(ok.output[n], head[0]);

    const written_stream bad = write(shipped, [&](lzma_stream_writer& w) {
      w.literals(head);
      w.match(n + 1, 5);
    });
    const decode_outcome refused = guarded_decode(bad.bytes, n + 5, shipped);
    EXPECT_EQ(refused.result, lzma_data_error);
    EXPECT_EQ(first_difference(refused.output, expected_region(head, n, n + 5)), "");
  }
}

// A match longer than the room left is cut at the output size, and what follows is not read.
TEST(LzmaDecoder, MatchLongerThanTheRoomLeftIsCut) {
  const std::vector<uint8_t> head = random_data(10, 5);
  const std::function<void(lzma_stream_writer&)> cases[] = {
      [](lzma_stream_writer& w) { w.match(3, 273); },
      [](lzma_stream_writer& w) { w.match(10, 9); },
      [](lzma_stream_writer& w) {
        w.match(4, 2);
        w.literal(1);
        w.rep_match(0, 200);
      },
      [](lzma_stream_writer& w) {
        w.match(4, 2);
        w.match(7, 2);
        w.rep_match(1, 30);
      },
  };
  for (const auto& c : cases) {
    const written_stream s = write(shipped, [&](lzma_stream_writer& w) {
      w.literals(head);
      c(w);
      w.end_marker();
    });
    for (const uint32_t short_by : {1u, 2u, 7u}) {
      const auto size = static_cast<uint32_t>(s.ends[s.ends.size() - 2].produced - short_by);
      SCOPED_TRACE("output size " + std::to_string(size));
      const decode_outcome out = guarded_decode(s.bytes, size, shipped);
      EXPECT_EQ(out.result, lzma_ok);
      EXPECT_EQ(first_difference(out.output, first(s.produced, size)), "");
    }
  }
}

TEST(LzmaDecoder, FirstRangeCoderByteIsTakenAsZero) {
  written_stream s = write(shipped, [](lzma_stream_writer& w) { write_varied_symbols(w, 6, 200); });
  ASSERT_EQ(s.bytes[0], 0);
  for (const uint8_t first_byte : {uint8_t{0x01}, uint8_t{0x7F}, uint8_t{0xFF}}) {
    s.bytes[0] = first_byte;
    const decode_outcome out = guarded_decode(s.bytes, static_cast<uint32_t>(s.produced.size()),
                                              shipped);
    EXPECT_EQ(out.result, lzma_ok);
    EXPECT_EQ(first_difference(out.output, s.produced), "");
  }
}

// Nothing to produce: the five start bytes are still needed, and every cell is set, to 1024.
TEST(LzmaDecoder, ZeroOutputSizeNeedsTheStartBytes) {
  const std::vector<uint8_t> start{0, 0x12, 0x34, 0x56, 0x78};
  for (const lzma_properties& p : {lzma_properties{0, 0, 0}, lzma_properties{8, 4, 4}}) {
    SCOPED_TRACE(describe(p));
    for (size_t length = 0; length < start.size(); ++length) {
      EXPECT_EQ(guarded_decode(first(start, length), 0, p).result, lzma_data_error);
    }
    std::vector<uint32_t> cells;
    EXPECT_EQ(guarded_decode(start, 0, p, &cells).result, lzma_ok);
    EXPECT_EQ(cells.size(), lzma_workspace_cells(p.lc, p.lp));
    EXPECT_TRUE(std::all_of(cells.begin(), cells.end(), [](uint32_t c) { return c == 1024; }));
  }
}

// A marker before the full output would leave the image's tail unwritten.
TEST(LzmaDecoder, EndMarkerBeforeTheFullOutputIsADataError) {
  const std::vector<uint8_t> head = random_data(12, 7);
  const std::function<void(lzma_stream_writer&)> before_marker[] = {
      [](lzma_stream_writer&) {},
      [](lzma_stream_writer& w) { w.match(5, 8); },  // marker in a state after a match
      [](lzma_stream_writer& w) { w.short_rep(); },
  };
  for (const auto& f : before_marker) {
    const written_stream s = write(shipped, [&](lzma_stream_writer& w) {
      w.literals(head);
      f(w);
      w.end_marker(7);
      w.literals(head);
    });
    const size_t produced = s.ends[s.ends.size() - head.size() - 1].produced;
    const auto size = static_cast<uint32_t>(produced + 1);
    const decode_outcome out = guarded_decode(s.bytes, size, shipped);
    EXPECT_EQ(out.result, lzma_data_error);
    EXPECT_EQ(first_difference(out.output, expected_region(s.produced, produced, size)), "");
  }
}

// Decoding stops at the output size: a marker behind it, or any other bytes, are never read.
TEST(LzmaDecoder, InputAfterTheFullOutputIsNotRead) {
  const std::vector<uint8_t> head = random_data(40, 8);
  written_stream s = write(shipped, [&](lzma_stream_writer& w) {
    w.literals(head);
    w.end_marker();
  });
  const size_t needed = s.ends[head.size() - 1].input_to_stop;
  ASSERT_LT(needed, s.bytes.size());
  const auto size = static_cast<uint32_t>(head.size());

  EXPECT_EQ(guarded_decode(s.bytes, size, shipped).result, lzma_ok);
  const decode_outcome exact = guarded_decode(first(s.bytes, needed), size, shipped);
  EXPECT_EQ(exact.result, lzma_ok);
  EXPECT_EQ(first_difference(exact.output, head), "");
  EXPECT_EQ(guarded_decode(first(s.bytes, needed - 1), size, shipped).result, lzma_data_error);

  s.bytes.resize(needed);
  s.bytes.insert(s.bytes.end(), 100, 0xFF);
  EXPECT_EQ(guarded_decode(s.bytes, size, shipped).result, lzma_ok);
}

// The decoder's five failure conditions: (1) the input ends within the five start bytes, (2) it
// ends within a symbol, (3) a match or rep match reaches before the first byte, (4) a short rep
// comes with nothing produced, (5) the input ends before the last symbol's range-coder bytes are
// all read. One table row each way a condition can arise: every row is a data error with exactly the bytes produced before the failing symbol in place and nothing
// after them written, although the stream would go on. Where the failure is input running out,
// one byte more gets past the failing point, so the error arises there and not earlier.
struct failure_setup {
  std::vector<uint8_t> input;
  uint32_t output_size;
  std::vector<uint8_t> in_place;  // the bytes produced before the failure
  // For input that runs out: the stream's next byte, and the bytes in place once it is given.
  std::optional<uint8_t> next_byte;
  std::vector<uint8_t> past;
};

struct failure_case {
  std::string name;
  int condition;  // 1 to 5, as numbered in the table below
  std::function<failure_setup()> make;
};

void PrintTo(const failure_case& c, std::ostream* os) { *os << c.name; }

// A stream of `prefix` followed by `target` written `times` times, cut within the first target
// symbol that needs an input byte beyond those its predecessors read: that symbol's decoding runs
// out of input (condition 2), and the bytes of all symbols before it stay.
failure_setup cut_within(const lzma_properties& p,
                         const std::function<void(lzma_stream_writer&)>& prefix,
                         const std::function<void(lzma_stream_writer&)>& target, int times) {
  lzma_stream_writer w(p.lc, p.lp, p.pb);
  prefix(w);
  std::vector<size_t> targets;
  for (int i = 0; i < times; ++i) {
    target(w);
    targets.push_back(w.symbol_ends().size() - 1);
  }
  const std::vector<lzma_stream_writer::symbol_end> ends = w.symbol_ends();
  const std::vector<uint8_t> produced = w.produced();
  const std::vector<uint8_t> bytes = w.finish();
  for (const size_t k : targets) {
    if (k > 0 && ends[k].input_read > ends[k - 1].input_read) {
      const size_t cut = ends[k].input_read - 1;
      return {std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut),
              static_cast<uint32_t>(produced.size()),
              std::vector<uint8_t>(produced.begin(), produced.begin() + ends[k - 1].produced),
              bytes[cut],
              std::vector<uint8_t>(produced.begin(), produced.begin() + ends[k].produced)};
    }
  }
  throw std::logic_error("no target symbol reads a byte of its own");
}

// Symbols in `write`, then the output size set `short_by` bytes before their end and the input
// cut after the last symbol's bytes, where the final normalisation still needs one (condition 5):
// every byte of the output is produced, and yet the result is a data error.
failure_setup final_byte_missing(const lzma_properties& p,
                                 const std::function<void(lzma_stream_writer&)>& write_symbols,
                                 uint32_t short_by) {
  for (uint64_t seed = 1; seed < 1000; ++seed) {
    lzma_stream_writer w(p.lc, p.lp, p.pb);
    w.literals(random_data(16 + seed % 16, seed));
    write_symbols(w);
    const lzma_stream_writer::symbol_end end = w.symbol_ends().back();
    if (end.input_to_stop == end.input_read) {
      continue;  // this stream's last symbol leaves the final normalisation nothing to read
    }
    const auto size = static_cast<uint32_t>(end.produced - short_by);
    const std::vector<uint8_t> produced(w.produced().begin(), w.produced().begin() + size);
    std::vector<uint8_t> bytes = w.finish();
    const uint8_t next = bytes[end.input_read];
    bytes.resize(end.input_read);
    return {bytes, size, produced, next, produced};
  }
  throw std::logic_error("no stream whose final normalisation needs a byte");
}

// Literals and the symbols of `before`, then `refused`, then more literals that a decoder must
// not reach.
failure_setup refused_after(const lzma_properties& p, uint32_t literal_count,
                            const std::function<void(lzma_stream_writer&)>& refused,
                            const std::function<void(lzma_stream_writer&)>& before = {}) {
  lzma_stream_writer w(p.lc, p.lp, p.pb);
  w.literals(random_data(literal_count, literal_count + 11));
  if (before) {
    before(w);
  }
  const std::vector<uint8_t> in_place = w.produced();
  refused(w);
  w.literals(random_data(40, 12));
  const auto size = static_cast<uint32_t>(w.produced().size());
  return {w.finish(), size, in_place, std::nullopt, {}};
}

failure_setup literals_then_cut(uint32_t literal_count, size_t cut) {
  lzma_stream_writer w(shipped.lc, shipped.lp, shipped.pb);
  w.literals(random_data(literal_count, 13));
  const auto size = static_cast<uint32_t>(w.produced().size());
  std::vector<uint8_t> bytes = w.finish();
  bytes.resize(cut);
  return {bytes, size, {}, std::nullopt, {}};
}

class failure_condition : public testing::TestWithParam<failure_case> {};

TEST_P(failure_condition, IsADataErrorWithTheBytesUntilThenInPlace) {
  SCOPED_TRACE("failure condition " + std::to_string(GetParam().condition) + "");
  const failure_setup f = GetParam().make();
  ASSERT_LE(f.in_place.size(), f.output_size);
  const decode_outcome out = guarded_decode(f.input, f.output_size, shipped);
  EXPECT_EQ(out.result, lzma_data_error);
  EXPECT_EQ(first_difference(out.output, expected_region(f.in_place, f.in_place.size(),
                                                         f.output_size)),
            "");
  if (f.next_byte) {
    // Past the failing point: more bytes in place, or all of them and success.
    ASSERT_TRUE(f.past.size() > f.in_place.size() || f.past.size() == f.output_size);
    std::vector<uint8_t> longer = f.input;
    longer.push_back(*f.next_byte);
    const decode_outcome further = guarded_decode(longer, f.output_size, shipped);
    EXPECT_EQ(first_difference(first(further.output, f.past.size()), f.past), "")
        << "with one byte more";
    if (f.past.size() == f.output_size) {
      EXPECT_EQ(further.result, lzma_ok);
    }
  }
}

const auto literal_symbol = [](lzma_stream_writer& w) {
  w.literal(static_cast<uint8_t>(w.produced().size() * 37));
};

INSTANTIATE_TEST_SUITE_P(
    DataError, failure_condition,
    testing::Values(
        failure_case{"1_NoInput", 1, [] { return literals_then_cut(8, 0); }},
        failure_case{"1_FourStartBytes", 1, [] { return literals_then_cut(8, 4); }},
        failure_case{"2_InLiteral", 2,
                     [] {
                       return cut_within(
                           shipped, [](lzma_stream_writer& w) { w.literals(random_data(30, 14)); },
                           literal_symbol, 40);
                     }},
        failure_case{"2_InMatchedLiteral", 2,
                     [] {
                       return cut_within(
                           shipped, [](lzma_stream_writer& w) { w.literals(random_data(30, 15)); },
                           [](lzma_stream_writer& w) {
                             w.match(7, 3);
                             const uint8_t match_byte = w.produced()[w.produced().size() - 7];
                             w.literal(static_cast<uint8_t>(match_byte ^ 0x08));
                           },
                           40);
                     }},
        failure_case{"2_InNewMatch", 2,
                     [] {
                       return cut_within(
                           shipped, [](lzma_stream_writer& w) { w.literals(random_data(300, 16)); },
                           [](lzma_stream_writer& w) {
                             w.match(1 + static_cast<uint32_t>(w.produced().size() * 7 % 290), 20);
                           },
                           40);
                     }},
        failure_case{"2_InFarNewMatch", 2,
                     [] {
                       return cut_within(
                           shipped,
                           [](lzma_stream_writer& w) { w.literals(random_data(70000, 17)); },
                           [](lzma_stream_writer& w) {
                             w.match(40000 + static_cast<uint32_t>(w.produced().size() % 20000), 2);
                           },
                           40);
                     }},
        failure_case{"2_InRepMatch", 2,
                     [] {
                       return cut_within(
                           shipped,
                           [](lzma_stream_writer& w) {
                             w.literals(random_data(100, 18));
                             w.match(10, 2);
                             w.match(20, 2);
                             w.match(30, 2);
                             w.match(40, 2);
                           },
                           [](lzma_stream_writer& w) {
                             w.rep_match(static_cast<uint32_t>(w.produced().size() % 4), 9);
                           },
                           40);
                     }},
        failure_case{"2_InShortRep", 2,
                     [] {
                       return cut_within(
                           shipped, [](lzma_stream_writer& w) { w.literals(random_data(30, 19)); },
                           [](lzma_stream_writer& w) { w.short_rep(); }, 40);
                     }},
        failure_case{"3_NewMatchOneBeyond", 3,
                     [] {
                       return refused_after(shipped, 100,
                                            [](lzma_stream_writer& w) { w.match(101, 4); });
                     }},
        failure_case{"3_NewMatchAfterAMatch", 3,
                     [] {
                       return refused_after(
                           shipped, 100, [](lzma_stream_writer& w) { w.match(111, 4); },
                           [](lzma_stream_writer& w) { w.match(50, 10); });
                     }},
        failure_case{"3_NewMatchFarBeyond", 3,
                     [] {
                       return refused_after(
                           shipped, 100, [](lzma_stream_writer& w) { w.match(0xFFFFFFFEu, 273); });
                     }},
        failure_case{"3_RepMatchWithNothingProduced", 3,
                     [] {
                       return refused_after(shipped, 0,
                                            [](lzma_stream_writer& w) { w.rep_match(2, 3); });
                     }},
        failure_case{"4_ShortRepWithNothingProduced", 4,
                     [] {
                       return refused_after(shipped, 0,
                                            [](lzma_stream_writer& w) { w.short_rep(); });
                     }},
        failure_case{"5_AfterALiteral", 5,
                     [] { return final_byte_missing(shipped, literal_symbol, 0); }},
        failure_case{"5_AfterAMatchCutAtTheOutputSize", 5,
                     [] {
                       return final_byte_missing(
                           shipped, [](lzma_stream_writer& w) { w.match(5, 40); }, 13);
                     }},
        failure_case{"5_AfterARepMatchCutAtTheOutputSize", 5,
                     [] {
                       return final_byte_missing(
                           shipped,
                           [](lzma_stream_writer& w) {
                             w.match(3, 2);
                             w.rep_match(0, 100);
                           },
                           1);
                     }}),
    [](const testing::TestParamInfo<failure_case>& info) { return info.param.name; });

// After one byte, every rep distance (all still 1) and a short rep reach the first byte: the
// rep side of "a distance of n copies from the first byte". (After a match, the reps are at most
// the bytes produced less 2, and before any byte they reach beyond it: a data error above.)
TEST(LzmaDecoder, RepDistancesReachTheFirstByte) {
  const std::function<void(lzma_stream_writer&)> reps[] = {
      [](lzma_stream_writer& w) { w.rep_match(0, 2); },
      [](lzma_stream_writer& w) { w.rep_match(1, 17); },
      [](lzma_stream_writer& w) { w.rep_match(2, 100); },
      [](lzma_stream_writer& w) { w.rep_match(3, 273); },
      [](lzma_stream_writer& w) { w.short_rep(); },
  };
  for (const auto& rep : reps) {
    const written_stream s = write(shipped, [&rep](lzma_stream_writer& w) {
      w.literal(0xC3);
      rep(w);
      w.literal(0x3C);
    });
    const decode_outcome out = guarded_decode(s.bytes, static_cast<uint32_t>(s.produced.size()),
                                              shipped);
    EXPECT_EQ(out.result, lzma_ok);
    EXPECT_EQ(first_difference(out.output, s.produced), "");
    EXPECT_TRUE(std::all_of(out.output.begin(), out.output.end() - 1,
                            [](uint8_t b) { return b == 0xC3; }));
  }
}

}  // namespace
}  // namespace vorn::test
