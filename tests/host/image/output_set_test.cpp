// The outputs of one run: one file named twice is refused when it is declared, and nothing
// shows at the outputs, or stays beside them, until the commit.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "file_io.h"
#include "output_set.h"
#include "temp_dir.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using strings = std::vector<std::string>;

TEST(OutputSet, OneFileDeclaredTwice) {
  const vorn::temp_dir dir;
  const auto at = [&](const std::string& name) { return dir.file(name); };
  // Rows that use "a" and "b" name existing files, which can be compared by identity; "new" is not
  // created here, so its rows depend on where the path leads.
  vorn::write_file_atomically(at("a"), std::vector<uint8_t>{1});
  vorn::write_file_atomically(at("b"), std::vector<uint8_t>{2});
  // The two names share no path, only the file itself, so comparing resolved paths would miss this
  // pair.
  fs::create_hard_link(at("a"), at("hard-a"));
  fs::create_symlink("a", at("link-a"));
  fs::create_symlink("new", at("link-new"));
  // A link to itself, which cannot be resolved to any file.
  fs::create_symlink("loop", at("loop"));
  fs::create_directory(at("sub"));

  struct example {
    const char* what;
    std::string input, first, second;  // an empty input: two outputs only
    bool refused;
  };
  const example examples[] = {
      {"one name twice", "", at("out"), at("out"), true},
      {"with ./", "", at("a"), dir.path() + "/./a", true},
      {"a new file through .. ", "", at("new"), at("sub/../new"), true},
      {"a hard link", "", at("a"), at("hard-a"), true},
      {"a link to it", "", at("a"), at("link-a"), true},
      {"a dangling link and where it points", "", at("link-new"), at("new"), true},
      {"a relative name", "", at("a"), fs::relative(at("a")).string(), true},
      {"the input as an output", at("a"), at("b"), at("a"), true},
      {"the input through a link", at("a"), at("b"), at("link-a"), true},
      {"two files", "", at("a"), at("b"), false},
      {"two new files", "", at("new"), at("sub/new"), false},
      {"a loop of links and a file", "", at("loop"), at("a"), false},
      {"the input and two other outputs", at("a"), at("b"), at("new"), false},
  };
  for (const auto& e : examples) {
    SCOPED_TRACE(e.what);
    // A fresh set for each row, so that names declared in one row cannot clash with the next.
    vorn::output_set outputs;
    bool refused = false;
    try {
      if (!e.input.empty()) outputs.add_input(e.input);
      outputs.add_output(e.first);
      outputs.add_output(e.second);
    } catch (const vorn::same_path_error& error) {
      refused = true;
      EXPECT_NE(std::string(error.what()).find(" is the same file as "), std::string::npos) << error.what();
    } catch (const vorn::tool_error& error) {
      // An error other than same_path_error leaves refused false. Only the row with the loop can
      // pass here, because the text must name that path.
      EXPECT_EQ(std::string(error.what()), at("loop") + ": Too many levels of symbolic links");
    }
    EXPECT_EQ(refused, e.refused);
  }
}

TEST(OutputSet, NothingShowsBeforeTheCommitAndNothingStaysWithoutIt) {
  const vorn::temp_dir dir;
  const std::vector<uint8_t> old_bytes{9, 9}, first{1, 2, 3}, second{4, 5};
  vorn::write_file_atomically(dir.file("old"), old_bytes);

  // The abandoned round must come first: it leaves the directory as it was, while the committed
  // one replaces "old" and adds "new", which would upset the count of staged files below.
  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "committed" : "abandoned");
    {
      // The inner block ends the set's life before the directory is examined, so in the abandoned
      // round its destructor has already run.
      vorn::output_set outputs;
      const auto a = outputs.add_output(dir.file("old"));
      const auto b = outputs.add_output(dir.file("new"));
      outputs.write(a, first);
      outputs.write(b, second);
      const strings staged = vorn::test::list_dir(dir.path());
      // Fatal on a mismatch, as the lines below index the list. Sorting puts "old" before
      // "old.tmp...", being its prefix.
      ASSERT_EQ(staged.size(), 3u);
      EXPECT_TRUE(staged[0].starts_with("new.tmp")) << staged[0];
      EXPECT_EQ(staged[1], "old");
      EXPECT_TRUE(staged[2].starts_with("old.tmp")) << staged[2];
      // Both writes are done, yet the old contents must still be readable under the final name.
      EXPECT_EQ(vorn::read_file(dir.file("old"), 100), old_bytes);
      if (commit) outputs.commit();
    }
    if (commit) {
      EXPECT_EQ(vorn::test::list_dir(dir.path()), (strings{"new", "old"}));
      EXPECT_EQ(vorn::read_file(dir.file("old"), 100), first);
      EXPECT_EQ(vorn::read_file(dir.file("new"), 100), second);
    } else {
      EXPECT_EQ(vorn::test::list_dir(dir.path()), strings{"old"});
      EXPECT_EQ(vorn::read_file(dir.file("old"), 100), old_bytes);
    }
  }
}

}  // namespace
