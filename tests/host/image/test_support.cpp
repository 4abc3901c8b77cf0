#include "test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "file_io.h"
#include "temp_dir.h"

extern char** environ;

namespace vorn::test {

run_result run(const std::vector<std::string>& argv) {
  const temp_dir capture;
  const std::string out_path = capture.file("out"), err_path = capture.file("err");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  pid_t child = 0;
  const int error = posix_spawn(&child, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot run " + argv[0]);
  int status = 0;
  waitpid(child, &status, 0);

  const auto text = [](const std::string& path) {
    const auto bytes = read_file(path);
    return std::string(bytes.begin(), bytes.end());
  };
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), text(out_path),
          text(err_path)};
}

std::vector<uint8_t> random_bytes(size_t count, uint32_t seed) {
  std::mt19937 generator(seed);
  std::vector<uint8_t> bytes(count);
  for (auto& byte : bytes) byte = static_cast<uint8_t>(generator());
  return bytes;
}

std::vector<uint8_t> code_like_bytes(size_t count, uint32_t seed) {
  std::mt19937 generator(seed);
  const std::vector<uint8_t> phrases = random_bytes(256, seed + 1);
  std::vector<uint8_t> bytes;
  bytes.reserve(count);
  while (bytes.size() < count) {
    if (generator() % 4 == 0) {
      bytes.push_back(static_cast<uint8_t>(generator()));
    } else {
      const size_t at = generator() % 240;
      bytes.insert(bytes.end(), phrases.begin() + static_cast<std::ptrdiff_t>(at),
                   phrases.begin() + static_cast<std::ptrdiff_t>(at + 4 + generator() % 12));
    }
  }
  bytes.resize(count);
  return bytes;
}

std::vector<std::string> list_dir(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vorn::test
