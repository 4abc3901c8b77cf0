/*
 * Checks the size limits of a packed kernel, of the loader image and of the decoder workspace
 * behind it, with values on both sides of each boundary. The check functions return a list with
 * one message per broken limit, and the tables hold a part of each expected text in the same
 * order. enforce_limits then turns such a list into an exception or into warnings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image_limits.h"
#include "lzma_header.h"

namespace {

// Builds the 13-byte header with a dictionary size of 0x800000, followed by zero bytes as data.
// The data is no valid LZMA stream, so these tests suit checks that look at the header and not at
// the packed data.
std::vector<uint8_t> stream_with(uint8_t properties, uint64_t size, size_t data_bytes = 5) {
  const auto header = vorn::encode_lzma_header({properties, 0x800000, size});
  std::vector<uint8_t> stream(header.begin(), header.end());
  stream.resize(stream.size() + data_bytes, 0);
  return stream;
}

std::string joined(const std::vector<std::string>& messages) {
  std::string text;
  for (const auto& m : messages) text += m + "\n";
  return text;
}

TEST(ImageLimits, StreamHeader) {
  struct example {
    const char* what;
    std::vector<uint8_t> stream;
    std::vector<std::string> expected;  // one message per broken limit, as parts of its text
  };
  // The highest valid properties byte is (4 * 5 + 4) * 9 + 8 = 224, and the kernel room is
  // 0x82000000 - 0x80001000 = 0x1FFF000 bytes. A size of all ones has to give one message, not a
  // second one about the room. The size with its upper half set would pass as 5 if it were cut to
  // 32 bits.
  const example examples[] = {
      {"shipped header", stream_with(0x6D, 12105328), {}},
      {"properties 224", stream_with(0xE0, 100), {}},
      {"properties 0", stream_with(0x00, 100), {}},
      {"exactly the kernel room", stream_with(0x6D, 0x1FFF000), {}},
      {"header alone", stream_with(0x6D, 100, 0), {}},
      {"12 bytes", std::vector<uint8_t>(12, 0), {"stream of 12 bytes is shorter than its 13-byte header"}},
      {"empty", {}, {"stream of 0 bytes"}},
      {"properties 225", stream_with(225, 100), {"properties byte 225 (0xE1) is not below 225"}},
      {"properties 255", stream_with(255, 100), {"properties byte 255 (0xFF)"}},
      {"all ones", stream_with(0x6D, UINT64_MAX), {"size field is all ones"}},
      {"size 0", stream_with(0x6D, 0), {"kernel of 0 bytes"}},
      {"one byte beyond the room", stream_with(0x6D, 0x1FFF001),
       {"kernel of 33550337 bytes exceeds the kernel room of 33550336 bytes (0x80001000..0x82000000)"}},
      {"upper half set", stream_with(0x6D, (uint64_t{1} << 32) + 5), {"kernel of 4294967301 bytes"}},
      {"two limits", stream_with(230, 0), {"properties byte 230", "kernel of 0 bytes"}},
  };
  for (const auto& e : examples) {
    SCOPED_TRACE(e.what);
    const auto found = vorn::check_stream(e.stream);
    // The counts must agree before the loop uses the same index for both lists.
    ASSERT_EQ(found.size(), e.expected.size()) << joined(found);
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_NE(found[i].find(e.expected[i]), std::string::npos) << found[i];
    }
  }
}

TEST(ImageLimits, KernelSize) {
  EXPECT_EQ(vorn::check_kernel_size(1).size(), 0u);
  EXPECT_EQ(vorn::check_kernel_size(0x1FFF000).size(), 0u);
  EXPECT_EQ(vorn::check_kernel_size(0).size(), 1u);
  EXPECT_EQ(vorn::check_kernel_size(0x1FFF001),
            std::vector<std::string>{"kernel of 33550337 bytes exceeds the kernel room of 33550336 "
                                     "bytes (0x80001000..0x82000000)"});
}

TEST(ImageLimits, LoaderImageAndWorkspace) {
  struct example {
    const char* what;
    uint64_t image_bytes;
    std::vector<uint8_t> stream;
    std::vector<std::string> expected;
  };
  // For 0xD37C300 bytes, stack_top is 0x82000000 + 0xD37C300 + 0x80000 + 0x20 + 0x2000 =
  // 0x8F3FE320. These images already break the image limit, so that message comes first in each.
  // Without a valid properties byte lc and lp are unknown, and the workspace check has to stay
  // silent instead of guessing a size.
  const example examples[] = {
      {"largest image, largest workspace: ends at 0x84C82CF8", 0x1FFF000, stream_with(0xE0, 100), {}},
      {"image one byte over", 0x1FFF001, stream_with(0x6D, 100),
       {"loader image of 33550337 bytes exceeds its limit of 33550336 bytes"}},
      // stack_top 0x8F3FE320 plus 12,590,296 bytes ends at 0x8FFFFFF8; the next byte of S moves
      // it 32 bytes up.
      {"workspace ends within RAM", 0xD37C300, stream_with(0xE0, 100), {"loader image of"}},
      {"workspace beyond RAM", 0xD37C301, stream_with(0xE0, 100),
       {"loader image of",
        "LZMA workspace of 12590296 bytes (lc 8 + lp 4) from stack_top 0x8F3FE340 ends at "
        "0x90000018, beyond the end of RAM at 0x90000000"}},
      {"small lc + lp fits", 0xD37C301, stream_with(0x00, 100), {"loader image of"}},
      {"no properties to size the workspace", 0xD37C301, stream_with(0xE1, 100), {"loader image of"}},
      {"no header", 0xD37C301, std::vector<uint8_t>(3, 0xE0), {"loader image of"}},
  };
  for (const auto& e : examples) {
    SCOPED_TRACE(e.what);
    const auto found = vorn::check_loader_image(e.image_bytes, e.stream);
    ASSERT_EQ(found.size(), e.expected.size()) << joined(found);
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_NE(found[i].find(e.expected[i]), std::string::npos) << found[i];
    }
  }
}

TEST(ImageLimits, EnforceThrowsOrWarnsOnce) {
  // The list starts with "a" so that the last call shows that a warning already present is not
  // added again.
  std::vector<std::string> warnings{"a"};
  EXPECT_NO_THROW(vorn::enforce_limits({}, false, warnings));
  try {
    vorn::enforce_limits({"a", "b"}, false, warnings);
    ADD_FAILURE() << "no limit_error";
  } catch (const vorn::limit_error& error) {
    EXPECT_EQ(error.violations, (std::vector<std::string>{"a", "b"}));
  }
  // With true the violations become warnings and nothing is thrown.
  vorn::enforce_limits({"a", "b"}, true, warnings);
  EXPECT_EQ(warnings, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
