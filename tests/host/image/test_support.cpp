#include "test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "file_io.h"
#include "memory_map.h"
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
    const auto bytes = read_file(path, ram_size);
    return std::string(bytes.begin(), bytes.end());
  };
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), text(out_path),
          text(err_path)};
}

void tool_dir::write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  write_file_atomically(path(name), bytes);
}

std::vector<uint8_t> tool_dir::read(const std::string& name) const { return read_file(path(name), ram_size); }

run_result tool_dir::run_tool(const std::string& program, const std::vector<std::string>& args) const {
  std::vector<std::string> argv{program};
  for (const auto& arg : args) argv.push_back(arg.starts_with("@") ? path(arg.substr(1)) : arg);
  return run(argv);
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
