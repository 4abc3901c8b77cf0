/*
 * Checks the bytes console_write sends by defining uart_put_char here, so that they collect in
 * sent instead of reaching a device. The tests share that string and clear it before each call.
 * They cover line feed expansion, the dropped one-byte NUL and lengths of zero or below.
 */
#include "console.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <string>

namespace {

// Low bytes of the words console_write handed to the UART, in order.
std::string sent;

}  // namespace

// Has external C linkage, outside the unnamed namespace, so that calls from other translation
// units can reach it.
extern "C" void uart_put_char(uint32_t character) {
  sent.push_back(static_cast<char>(character & 0xFFu));
}

namespace {

using namespace std::string_literals;

// length is separate from buffer.size() because a case may pass less than the buffer holds, as
// "abc\n" with length 2 does.
struct WriteCase {
  const char* what;
  std::string buffer;
  int32_t length;
  std::string expected;
};

std::string every_byte_value() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) {
    bytes.push_back(static_cast<char>(value));
  }
  return bytes;
}

// Only the line feed gains a byte, so the 256 byte values become 257.
std::string with_carriage_returns(const std::string& bytes) {
  std::string out;
  for (char byte : bytes) {
    out.push_back(byte);
    if (byte == '\n') {
      out.push_back('\r');
    }
  }
  return out;
}

const WriteCase write_cases[] = {
    {"line feed", "\n", 1, "\n\r"},
    {"carriage return, line feed", "\r\n", 2, "\r\n\r"},
    {"two line feeds", "\n\n", 2, "\n\r\n\r"},
    {"end marker", "\0"s, 1, ""},
    {"one byte", "A", 1, "A"},
    {"NUL then a byte", "\0A"s, 2, "\0A"s},
    {"byte then NUL", "A\0"s, 2, "A\0"s},
    {"0xFF", "\xFF", 1, "\xFF"},
    {"0x8A is no line feed", "\x8A", 1, "\x8A"},
    {"ends with a line feed", "ok\n", 3, "ok\n\r"},
    {"control bytes pass", "\t\x01\x7F", 3, "\t\x01\x7F"},
    {"exactly length bytes", "abc\n", 2, "ab"},
    {"every byte value in 256 bytes", every_byte_value(), 256,
     with_carriage_returns(every_byte_value())},
};

TEST(ConsoleWrite, SendsTheBufferWithACarriageReturnAfterEveryLineFeed) {
  for (const WriteCase& c : write_cases) {
    SCOPED_TRACE(c.what);
    sent.clear();
    console_write(0, c.buffer.data(), c.length);
    EXPECT_EQ(sent, c.expected);
  }
}

TEST(ConsoleWrite, DropsAnyOneByteNul) {
  // The NUL lies between other characters, so only the length of 1 can mark it for dropping.
  const char text[] = "A\0B";
  sent.clear();
  console_write(0, text + 1, 1);
  EXPECT_EQ(sent, "");
}

TEST(ConsoleWrite, DoesNotReadTheBufferForLengthZeroOrBelow) {
  const size_t page_size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Reading a PROT_NONE page faults, so even one stray read ends the test program.
  void* page = mmap(nullptr, page_size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  const char* unreadable = static_cast<const char*>(page);

  for (int32_t length : {0, -1, INT32_MIN}) {
    SCOPED_TRACE(length);
    sent.clear();
    console_write(0, unreadable, length);
    EXPECT_EQ(sent, "");
  }
  munmap(page, page_size);
}

}  // namespace
