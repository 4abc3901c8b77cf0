// The 256-character limit on every piece, and the fatal stop beyond it. AddressSanitizer watches
// lp_Print's 256-byte buffer throughout.
#include <gtest/gtest.h>

#include <string>

#include "piece_recorder.h"
#include "print_case.h"

namespace {

std::string right(const std::string& text, char pad = ' ') {
  return std::string(256 - text.size(), pad) + text;
}

std::string left(const std::string& text) { return text + std::string(256 - text.size(), ' '); }

const std::string text_256(256, 's');
const std::string text_257(257, 's');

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
  };
  for (const PrintCase& c : cases) {
    expect_fatal(c);
  }
}

}  // namespace
