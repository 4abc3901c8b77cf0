/*
 * Runs one print case against the shared recorder and compares what was recorded with what the
 * case expects. Both checks clear the recorder before they call the case's print function, so
 * pieces of an earlier case cannot mix in. A printed case must end in a one-byte NUL piece, and a
 * fatal one must throw FatalStop after its message.
 */
#include "print_case.h"

#include <gtest/gtest.h>

#include <cstring>

#include "piece_recorder.h"

namespace {

bool points_into(const char* pointer, const std::string& text) {
  // The terminating NUL counts: an empty run at the end of the format points at it.
  return pointer >= text.c_str() && pointer <= text.c_str() + text.size();
}

void expect_pieces(const std::vector<std::string>& expected, size_t count) {
  const std::vector<Piece>& pieces = recorded_pieces();
  // Both callers assert the number of pieces first; the second bound keeps the loop inside the
  // recorded list in any case.
  for (size_t i = 0; i < count && i < pieces.size(); ++i) {
    SCOPED_TRACE("piece " + std::to_string(i));
    EXPECT_EQ(pieces[i].context, 0u);
    EXPECT_EQ(pieces[i].length, static_cast<int32_t>(expected[i].size()));
    EXPECT_EQ(pieces[i].bytes, expected[i]);
  }
}

}  // namespace

void expect_printed(const PrintCase& c) {
  SCOPED_TRACE("format \"" + c.format + "\"");
  recorded_pieces().clear();
  c.print(c.format.c_str());

  const std::vector<Piece>& pieces = recorded_pieces();
  ASSERT_EQ(pieces.size(), c.pieces.size() + 1);
  expect_pieces(c.pieces, c.pieces.size());
  const Piece& end = pieces.back();
  EXPECT_EQ(end.context, 0u);
  // This has to end the check on failure, because the next line reads a byte through end.data.
  ASSERT_EQ(end.length, 1);
  EXPECT_EQ(end.data[0], '\0');
  EXPECT_FALSE(points_into(end.data, c.format)) << "the end marker is a constant of its own";
}

void expect_fatal(const PrintCase& c) {
  SCOPED_TRACE("format \"" + c.format.substr(0, 40) + "\" (" + std::to_string(c.format.size()) +
               " bytes)");
  recorded_pieces().clear();
  bool stopped = false;
  try {
    c.print(c.format.c_str());
  } catch (const FatalStop&) {
    stopped = true;
  }
  EXPECT_TRUE(stopped) << "lp_Print returned instead of stopping";

  std::vector<std::string> expected = c.pieces;
  expected.push_back("fatal error in lp_Print!");
  ASSERT_EQ(recorded_pieces().size(), expected.size());
  expect_pieces(expected, expected.size());
}
