/*
 * Wraps one decoder call in memory checks and offers helpers to compare its output. guarded_decode
 * lays out input, output and workspace, runs the decoder, checks the surroundings and returns the
 * output region without its guards. expected_region builds the matching reference, including the
 * part that the decoder should leave untouched, and first_difference describes a mismatch between
 * two regions.
 */
#include "decode_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "memory_map.h"

namespace vorn::test {
namespace {

constexpr size_t guard_bytes = 64;
constexpr uint8_t guard_byte = 0x5A;
constexpr size_t guard_cells = 16;
constexpr uint32_t guard_cell = 0xDEADBEEFu;

bool all_equal(std::span<const uint8_t> bytes, uint8_t value) {
  return std::all_of(bytes.begin(), bytes.end(), [value](uint8_t b) { return b == value; });
}

bool all_equal(std::span<const uint32_t> cells, uint32_t value) {
  return std::all_of(cells.begin(), cells.end(), [value](uint32_t c) { return c == value; });
}

}  // namespace

decode_outcome guarded_decode(std::span<const uint8_t> stream, uint32_t output_size,
                              const lzma_properties& p, std::vector<uint32_t>* cells_after) {
  // An array of exactly the stream's size has no spare capacity that could hide a read past the
  // end.
  const auto input = std::make_unique<uint8_t[]>(stream.size());
  std::copy(stream.begin(), stream.end(), input.get());

  std::vector<uint8_t> output(guard_bytes + output_size + guard_bytes, guard_byte);
  // The fill differs from the guard value, so bytes the decoder did not write can be told from
  // guards that slipped into the region.
  std::fill_n(output.begin() + guard_bytes, output_size, output_fill);
  const uint32_t cells = lzma_workspace_cells(p.lc, p.lp);
  // The workspace itself also starts as 0xDEADBEEF, so a decoder that relies on cleared cells
  // instead of setting them up gives wrong results here.
  std::vector<uint32_t> workspace(guard_cells + cells + guard_cells, guard_cell);

  const lzma_result result =
      lzma_decode(input.get(), static_cast<uint32_t>(stream.size()), output.data() + guard_bytes,
                  output_size, workspace.data() + guard_cells, p.lc, p.lp, p.pb);

  const std::span<const uint8_t> out(output);
  // EXPECT is used because the fatal ASSERT macros need a function that returns void. Decoding
  // results are returned even when a guard has changed.
  EXPECT_TRUE(all_equal(out.first(guard_bytes), guard_byte)) << "written before the output";
  EXPECT_TRUE(all_equal(out.last(guard_bytes), guard_byte)) << "written beyond output size";
  const std::span<const uint32_t> ws(workspace);
  EXPECT_TRUE(all_equal(ws.first(guard_cells), guard_cell)) << "cell before the workspace";
  EXPECT_TRUE(all_equal(ws.last(guard_cells), guard_cell)) << "cell beyond the workspace";

  if (cells_after != nullptr) {
    cells_after->assign(ws.begin() + guard_cells, ws.end() - guard_cells);
  }
  return {result, std::vector<uint8_t>(out.begin() + guard_bytes, out.end() - guard_bytes)};
}

std::vector<uint8_t> expected_region(std::span<const uint8_t> expected, size_t produced,
                                     uint32_t output_size) {
  std::vector<uint8_t> region(output_size, output_fill);
  // `expected` must hold at least the smaller of produced and output_size. A larger `produced` is
  // capped, so the copy stays inside the region.
  std::copy_n(expected.begin(), std::min<size_t>(produced, output_size), region.begin());
  return region;
}

std::string first_difference(std::span<const uint8_t> actual, std::span<const uint8_t> expected) {
  // The form with both ends stops at the shorter input. For {1, 2} against {1, 2, 3} it stops at
  // byte 2, and the text reads "first difference at byte 2 of 2 (expected 3)".
  const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  if (a == actual.end() && e == expected.end()) {
    return {};
  }
  const auto at = static_cast<size_t>(a - actual.begin());
  std::string text = "first difference at byte " + std::to_string(at) + " of " +
                     std::to_string(actual.size()) + " (expected " +
                     std::to_string(expected.size()) + ")";
  // When one side has ended there is no byte to show, and reading it would go past the end.
  if (a != actual.end() && e != expected.end()) {
    text += ": " + std::to_string(*a) + " instead of " + std::to_string(*e);
  }
  return text;
}

}  // namespace vorn::test
