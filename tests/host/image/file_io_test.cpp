/*
 * Exercises reading and atomic writing on real files, each test in a temporary directory of its
 * own. Failures are turned into strings by one helper, so a test can compare the whole message,
 * path included. Directory listings after a write show that neither success nor failure leaves a
 * stray file. The read limit is tried on regular files and on FIFOs, whose size is not known
 * beforehand.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "file_io.h"
#include "temp_dir.h"
#include "test_support.h"
#include "tool_error.h"

namespace {

using vorn::test::list_dir;

// Catches only tool_error; another exception type escapes and fails the test. The fixed text for
// success lets callers compare strings in both cases.
std::string error_of(const auto& action) {
  try {
    action();
  } catch (const vorn::tool_error& error) {
    return error.what();
  }
  return "no error";
}

TEST(FileIo, WritesReadsAndReplaces) {
  const vorn::temp_dir dir;
  const std::string path = dir.file("out.bin");
  // The lengths go 3, 200000, 0, so the file both grows and shrinks; a write over the old content
  // would leave old bytes behind at the last step.
  const std::vector<uint8_t> first{1, 2, 3}, second(200000, 0xA5);
  vorn::write_file_atomically(path, first);
  EXPECT_EQ(vorn::read_file(path, 1 << 20), first);
  vorn::write_file_atomically(path, second);
  EXPECT_EQ(vorn::read_file(path, 1 << 20), second);
  vorn::write_file_atomically(path, {});
  EXPECT_TRUE(vorn::read_file(path, 1 << 20).empty());
  EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"out.bin"});
}

TEST(FileIo, NewFilesGetTheUsualPermissions) {
  const vorn::temp_dir dir;
  // The umask belongs to the whole process, so it is set for a known result, 0666 & ~022 = 0644,
  // and put back before the assertion that could end the test early.
  const mode_t old_mask = umask(022);
  vorn::write_file_atomically(dir.file("f"), std::vector<uint8_t>{1});
  umask(old_mask);
  struct stat info {};
  ASSERT_EQ(stat(dir.file("f").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST(FileIo, ErrorsNameThePathAndTheReason) {
  const vorn::temp_dir dir;
  const std::string missing = dir.file("missing");
  EXPECT_EQ(error_of([&] { vorn::read_file(missing, 1); }), missing + ": No such file or directory");
  EXPECT_EQ(error_of([&] { vorn::read_file(dir.path(), 1); }), dir.path() + ": Is a directory");

  const std::string nowhere = dir.file("no/such/dir/out");
  // The message must name the path the caller asked for, not that of some intermediate file.
  EXPECT_EQ(error_of([&] { vorn::write_file_atomically(nowhere, std::vector<uint8_t>{1}); }),
            nowhere + ": No such file or directory");
}

TEST(FileIo, FailedRenameLeavesNothingBehind) {
  const vorn::temp_dir dir;
  const std::string target = dir.file("taken");
  std::filesystem::create_directory(target);
  std::filesystem::create_directory(target + "/inside");  // a non-empty directory cannot be replaced
  const std::string message = error_of([&] { vorn::write_file_atomically(target, std::vector<uint8_t>{1, 2}); });
  // A search from position 0 that must match at 0 is a prefix test. The system's reason after it
  // is left open.
  EXPECT_EQ(message.rfind(target + ": ", 0), 0u) << message;
  EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"taken"});
}

// A regular file is judged by its size before it is read; a FIFO is read up to the limit and
// refused at the first byte beyond it.
TEST(FileIo, ReadsUpToTheLimit) {
  const vorn::temp_dir dir;
  const std::string file = dir.file("file"), fifo = dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  struct example {
    size_t bytes;
    uint64_t limit;
    const char* limit_name;
    std::string file_error, fifo_error;  // empty: read whole
  };
  // A size equal to the limit is accepted, even 0 with 0; one byte more is refused. Only the
  // regular file's message can state the size, since a FIFO's reader stops before it knows the
  // total.
  const example examples[] = {
      {0, 0, "the limit", "", ""},
      {10, 10, "the limit", "", ""},
      {11, 10, "the limit", ": 11 bytes, larger than the limit of 10 bytes", ": larger than the limit of 10 bytes"},
      {200000, 199999, "the kernel room", ": 200000 bytes, larger than the kernel room of 199999 bytes",
       ": larger than the kernel room of 199999 bytes"},
      {200000, 200000, "the kernel room", "", ""},
  };
  for (const auto& e : examples) {
    SCOPED_TRACE(std::to_string(e.bytes) + " bytes, limit " + std::to_string(e.limit));
    const std::vector<uint8_t> bytes(e.bytes, 0xA5);
    vorn::write_file_atomically(file, bytes);
    for (const bool through_fifo : {false, true}) {
      SCOPED_TRACE(through_fifo ? "FIFO" : "regular file");
      const std::string& path = through_fifo ? fifo : file;
      const std::string& expected_error = through_fifo ? e.fifo_error : e.file_error;
      // The writer may be left waiting for a reader that never comes; its object ends it then.
      std::optional<vorn::test::child_process> writer;
      // The shell receives the two paths as $0 and $1, which spares quoting them. With exec, cat
      // takes over the shell's process, so ending the child ends the writer itself.
      if (through_fifo) writer.emplace(std::vector<std::string>{"/bin/sh", "-c", "exec cat \"$0\" > \"$1\"", file, fifo});
      std::vector<uint8_t> got;
      const std::string error = error_of([&] { got = vorn::read_file(path, e.limit, e.limit_name); });
      if (expected_error.empty()) {
        EXPECT_EQ(error, "no error");
        EXPECT_EQ(got, bytes);
      } else {
        EXPECT_EQ(error, path + expected_error);
      }
    }
  }
}

TEST(FileIo, HeadOfARegularFile) {
  const vorn::temp_dir dir;
  const std::string file = dir.file("file");
  vorn::write_file_atomically(file, std::vector<uint8_t>{1, 2, 3, 4, 5});
  vorn::input_file input(file);
  EXPECT_EQ(input.size(), 5u);
  EXPECT_EQ(input.read_head(3), (std::vector<uint8_t>{1, 2, 3}));
  // Asking for more than the file holds gives the 5 bytes there are, not an error.
  EXPECT_EQ(input.read_head(13), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(input.read_all(5), (std::vector<uint8_t>{1, 2, 3, 4, 5}));  // the head moved nothing
  // A device is no regular file, so there is no size to report.
  EXPECT_EQ(vorn::input_file("/dev/null").size(), std::nullopt);
}

}  // namespace
