#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "file_io.h"
#include "temp_dir.h"
#include "test_support.h"
#include "tool_error.h"

namespace {

using vorn::test::list_dir;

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
  EXPECT_EQ(error_of([&] { vorn::write_file_atomically(nowhere, std::vector<uint8_t>{1}); }),
            nowhere + ": No such file or directory");
}

TEST(FileIo, FailedRenameLeavesNothingBehind) {
  const vorn::temp_dir dir;
  const std::string target = dir.file("taken");
  std::filesystem::create_directory(target);
  std::filesystem::create_directory(target + "/inside");  // a non-empty directory cannot be replaced
  const std::string message = error_of([&] { vorn::write_file_atomically(target, std::vector<uint8_t>{1, 2}); });
  EXPECT_EQ(message.rfind(target + ": ", 0), 0u) << message;
  EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"taken"});
}

}  // namespace
