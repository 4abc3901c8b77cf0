// The 256-character limit on every piece, and the fatal stop beyond it. AddressSanitizer watches
// lp_Print's 256-byte buffer throughout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "piece_recorder.h"
#include "print_case.h"

namespace {

std::string right(const std::string& text, char pad = ' ') {
  return std::string(256 - text.size(), pad) + text;
}

std::string left(const std::string& text) { return text + std::string(256 - text.size(), ' '); }

const std::string text_256(256, 's');
const std::string text_257(257, 's');
const std::string hashes_256(256, '#');
const std::string ones_32(32, '1');
const std::string run_256(256, 'a');
const std::string run_257(257, 'a');

TEST(LpPrintLimit, PiecesOf256CharactersPrintWhole) {
  const PrintCase cases[] = {
      {std::string(256, 'a'), PRINT(), {std::string(256, 'a')}},
      {"%256d", PRINT(1), {"", right("1"), ""}},
      {"%256d", PRINT(-1), {"", right("-1"), ""}},
      {"%0256d", PRINT(-1), {"", "-" + std::string(254, '0') + "1", ""}},
      {"%-256d", PRINT(-1), {"", left("-1"), ""}},
      {"%256u", PRINT(1u), {"", right("1"), ""}},
      {"%256o", PRINT(8u), {"", right("10"), ""}},
      {"%256x", PRINT(255u), {"", right("ff"), ""}},
      {"%256X", PRINT(255u), {"", right("FF"), ""}},
      {"%256b", PRINT(5u), {"", right("101"), ""}},
      {"%256c", PRINT('A'), {"", right("A"), ""}},
      {"%-256c", PRINT('A'), {"", left("A"), ""}},
      {"%256s", PRINT("abc"), {"", right("abc"), ""}},
      {"%-256s", PRINT("abc"), {"", left("abc"), ""}},
      {"%s", PRINT(text_256.c_str()), {"", text_256, ""}},
      {"%-256s", PRINT(text_256.c_str()), {"", text_256, ""}},
      // The synonyms, and each conversion at its longest own text.
      {"%256D", PRINT(-1), {"", right("-1"), ""}},
      {"%0256D", PRINT(0x80000000u), {"", "-" + std::string(245, '0') + "2147483648", ""}},
      {"%256U", PRINT(0xFFFFFFFFu), {"", right("4294967295"), ""}},
      {"%256O", PRINT(0xFFFFFFFFu), {"", right("37777777777"), ""}},
      {"%0256o", PRINT(8u), {"", right("10", '0'), ""}},
      {"%0256x", PRINT(0xABCDEF12u), {"", right("abcdef12", '0'), ""}},
      {"%-256X", PRINT(0xABCDEF12u), {"", left("ABCDEF12"), ""}},
      {"%256b", PRINT(0xFFFFFFFFu), {"", right(ones_32), ""}},
      {"%-0256b", PRINT(0xFFFFFFFFu), {"", left(ones_32), ""}},
      {"%0256c", PRINT('A'), {"", right("A"), ""}},
      {"%256s", PRINT(""), {"", std::string(256, ' '), ""}},
      {"%0256s", PRINT("abc"), {"", right("abc"), ""}},
      // 'l' and a precision do not change the limit: a precision above 256 is no width.
      {"%l256d", PRINT(1), {"", right("1"), ""}},
      {"%256.300d", PRINT(1), {"", right("1"), ""}},
      {"%.257d", PRINT(7), {"", "7", ""}},
      {"%.257s", PRINT("abc"), {"", "abc", ""}},
      // A self-printing character drops its width, so no width makes it longer than 1.
      {"%256%", PRINT(), {"", "%", ""}},
      {"%257%", PRINT(), {"", "%", ""}},
      {"%99999q", PRINT(), {"", "q", ""}},
      // Runs of 256 between and after conversions, and two full conversions in a row: the
      // buffer is reused for each.
      {"%d" + run_256 + "%d" + run_256, PRINT(1, 2), {"", "1", run_256, "2", run_256}},
      {"%s%256d", PRINT(hashes_256.c_str(), 3), {"", hashes_256, "", right("3"), ""}},
  };
  for (const PrintCase& c : cases) {
    expect_printed(c);
  }
}

TEST(LpPrintLimit, LongerPiecesPrintOnlyTheFatalMessageAfterTheEarlierPiecesAndStop) {
  const PrintCase cases[] = {
      {std::string(257, 'a'), PRINT(), {}},
      {"x%d" + std::string(257, 'a'), PRINT(5), {"x", "5"}},
      {"ab%d%257s", PRINT(7, "x"), {"ab", "7", ""}},
      {"%257d", PRINT(1), {""}},
      {"%0257d", PRINT(-1), {""}},
      {"%-257d", PRINT(1), {""}},
      {"%257u", PRINT(1u), {""}},
      {"%257o", PRINT(1u), {""}},
      {"%257x", PRINT(1u), {""}},
      {"%257X", PRINT(1u), {""}},
      {"%257b", PRINT(1u), {""}},
      {"%257c", PRINT('A'), {""}},
      {"%-257c", PRINT('A'), {""}},
      {"%257s", PRINT("abc"), {""}},
      {"%-257s", PRINT("abc"), {""}},
      {"%s", PRINT(text_257.c_str()), {""}},
      {"%2s", PRINT(text_257.c_str()), {""}},
      // Widths far beyond the limit must not wrap around to small ones.
      {"%4294967297d", PRINT(1), {""}},
      {"%99999999999999999999c", PRINT('A'), {""}},
      {"%0000000000000000000000000000257x", PRINT(1u), {""}},
      // A width that passes through 256 on its way to a larger one.
      {"%2560d", PRINT(1), {""}},
      {"%25600s", PRINT("abc"), {""}},
      {"%-2561c", PRINT('A'), {""}},
      // The synonyms, the flags and 'l' in every combination the limit could depend on.
      {"%257D", PRINT(-1), {""}},
      {"%257U", PRINT(1u), {""}},
      {"%257O", PRINT(1u), {""}},
      {"%-0257b", PRINT(1u), {""}},
      {"%0257c", PRINT('A'), {""}},
      {"%l257d", PRINT(1), {""}},
      {"%257.1d", PRINT(1), {""}},
      // A string over the limit, whatever the width below it.
      {"%256s", PRINT(text_257.c_str()), {""}},
      {"%-256s", PRINT(text_257.c_str()), {""}},
      {"%s", PRINT(std::string(100000, 's').c_str()), {""}},
      // The fatal piece after full pieces of 256: those stay printed.
      {run_256 + "%257x", PRINT(1u), {run_256}},
      {"%256d" + run_257, PRINT(1), {"", right("1")}},
      {"%s%s", PRINT(text_256.c_str(), text_257.c_str()), {"", text_256, ""}},
  };
  for (const PrintCase& c : cases) {
    expect_fatal(c);
  }
}

// "Nothing of the piece is written": the buffer still holds the previous conversion's 256
// bytes when the fatal message is handed over (lp_Print's frame is live at that call, and the
// buffer's first byte is where the previous conversion's piece began).
TEST(LpPrintLimit, AFatalPieceWritesNothingIntoTheConversionBuffer) {
  const PrintCase cases[] = {
      {"%s%257d", PRINT(hashes_256.c_str(), 1), {"", hashes_256, ""}},
      {"%s%0257D", PRINT(hashes_256.c_str(), -1), {"", hashes_256, ""}},
      {"%s%-257u", PRINT(hashes_256.c_str(), 1u), {"", hashes_256, ""}},
      {"%s%257o", PRINT(hashes_256.c_str(), 1u), {"", hashes_256, ""}},
      {"%s%257x", PRINT(hashes_256.c_str(), 1u), {"", hashes_256, ""}},
      {"%s%257X", PRINT(hashes_256.c_str(), 1u), {"", hashes_256, ""}},
      {"%s%0257b", PRINT(hashes_256.c_str(), 1u), {"", hashes_256, ""}},
      {"%s%257c", PRINT(hashes_256.c_str(), 'A'), {"", hashes_256, ""}},
      {"%s%-257c", PRINT(hashes_256.c_str(), 'A'), {"", hashes_256, ""}},
      {"%s%257s", PRINT(hashes_256.c_str(), "abc"), {"", hashes_256, ""}},
      {"%s%-257s", PRINT(hashes_256.c_str(), "abc"), {"", hashes_256, ""}},
      {"%s%s", PRINT(hashes_256.c_str(), text_257.c_str()), {"", hashes_256, ""}},
  };
  for (const PrintCase& c : cases) {
    const char* buffer = nullptr;
    std::string at_fatal;
    piece_observer() = [&](const Piece& piece) {
      if (recorded_pieces().size() == 2) {
        buffer = piece.data;
      } else if (piece.bytes == "fatal error in lp_Print!" && buffer != nullptr) {
        at_fatal.assign(buffer, 256);
      }
    };
    expect_fatal(c);
    piece_observer() = nullptr;
    SCOPED_TRACE(c.format);
    ASSERT_NE(buffer, nullptr);
    EXPECT_NE(buffer, hashes_256.c_str()) << "the 256 bytes must come from the conversion buffer";
    EXPECT_EQ(at_fatal, hashes_256);
  }
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORN_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VORN_UNDER_ASAN 1
#endif

// The bound on lp_Print's 256-byte buffer is watched only when these tests run under
// AddressSanitizer (the default build); say so when they do not.
TEST(LpPrintLimit, RunsUnderAddressSanitizer) {
#ifndef VORN_UNDER_ASAN
  GTEST_SKIP() << "built without AddressSanitizer: writes beyond lp_Print's buffer go unseen";
#endif
}

}  // namespace
