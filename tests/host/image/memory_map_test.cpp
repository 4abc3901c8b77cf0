/*
 * Checks the addresses derived from an image size and the decoder workspace placed behind them.
 * The expected values are written out as numbers, so a changed constant in the derivation shows
 * here. The workspace starts at the stack top, and its size depends on lc + lp, which come from
 * splitting the properties byte.
 */
#include <gtest/gtest.h>

#include "loader_map.h"

namespace {

TEST(MemoryMap, DerivedFromTheImageSize) {
  struct example {
    uint32_t size, bss_start, bss_end, stack_top, initial_sp, copy_bytes;
  };
  // First row: 0x82000000 + 0x79D7DF + 0x80000 = 0x8281D7DF, rounded up to 32 gives bss_start
  // 0x8281D7E0. Then bss_end is 0x20 further, stack_top 0x2000 after that, and initial_sp 16 below
  // it.
  const example examples[] = {
      {0x79D7DF, 0x8281D7E0, 0x8281D800, 0x8281F800, 0x8281F7F0, 0x81D7E0},  // shipped
      {0x79D7E0, 0x8281D7E0, 0x8281D800, 0x8281F800, 0x8281F7F0, 0x81D7E0},  // multiple of 32
      {0x79D7E1, 0x8281D800, 0x8281D820, 0x8281F820, 0x8281F810, 0x81D800},  // rounds up by 31
  };
  for (const auto& e : examples) {
    SCOPED_TRACE(e.size);
    const auto map = vorn::derive_memory_map(e.size);
    EXPECT_EQ(map.image_end, 0x82000000u + e.size);
    EXPECT_EQ(map.bss_start, e.bss_start);
    EXPECT_EQ(map.bss_end, e.bss_end);
    EXPECT_EQ(map.stack_top, e.stack_top);
    EXPECT_EQ(map.initial_sp, e.initial_sp);
    EXPECT_EQ(map.copy_bytes, e.copy_bytes);
    EXPECT_EQ(vorn::lzma_workspace_start(e.size), e.stack_top);
  }
}

TEST(MemoryMap, WorkspaceStartDoesNotWrapForHugeImages) {
  // 0xFFFFFFE0 bytes would wrap a 32-bit stack_top round to 0x8207F000+; the check needs the truth.
  EXPECT_EQ(vorn::lzma_workspace_start(0xFFFFFFE0u), 0x82000000ull + 0xFFFFFFE0u + 0x80000 + 32 + 0x2000);
}

TEST(MemoryMap, WorkspaceForPropertiesBytes) {
  struct example {
    uint8_t byte;
    uint32_t lc, lp, pb;
    uint64_t bytes;
  };
  // Bytes are 4 * (1846 + (768 << (lc + lp))): a sum of 3 gives 4 * 7990 = 31960. Bytes 44 and 45
  // sit on either side of the step where pb goes from 0 to 1.
  const example examples[] = {
      {0x6D, 1, 2, 2, 31960}, {0x5D, 3, 0, 2, 31960}, {0x00, 0, 0, 0, 10456},
      {44, 8, 4, 0, 12590296}, {45, 0, 0, 1, 10456}, {0xE0, 8, 4, 4, 12590296},
  };
  for (const auto& e : examples) {
    // As an int, the byte is traced as a number and not as a character.
    SCOPED_TRACE(int{e.byte});
    const auto [lc, lp, pb] = vorn::split_properties(e.byte);
    EXPECT_EQ(lc, e.lc);
    EXPECT_EQ(lp, e.lp);
    EXPECT_EQ(pb, e.pb);
    EXPECT_EQ(vorn::lzma_workspace_bytes(lc, lp), e.bytes);
  }
  // Shipped: the workspace ends at 0x828274D8, and at 0x834214D8 for lc + lp = 12.
  EXPECT_EQ(vorn::lzma_workspace_start(0x79D7DF) + vorn::lzma_workspace_bytes(1, 2), 0x828274D8u);
  EXPECT_EQ(vorn::lzma_workspace_start(0x79D7DF) + vorn::lzma_workspace_bytes(8, 4), 0x834214D8u);
}

}  // namespace
