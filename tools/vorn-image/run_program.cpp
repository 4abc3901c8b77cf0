/*
 * Runs a program, looked up in PATH and started without a shell, and waits for it; an end other
 * than exit status 0 becomes a tool_error.
 */
#include "run_program.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "tool_error.h"

extern char** environ;

namespace vorn {

void run_program(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  const std::string& program = argv.at(0);
  pid_t child = 0;
  // posix_spawnp returns its error number instead of setting errno.
  if (const int error = ::posix_spawnp(&child, program.c_str(), nullptr, nullptr, args.data(), environ);
      error != 0) {
    throw tool_error(program + ": cannot run: " + std::strerror(error));
  }
  int status = 0;
  // A signal handled by this process can interrupt the wait with EINTR; the child is still there,
  // so the wait is repeated.
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw tool_error(program + ": cannot wait for it: " + std::strerror(errno));
  }
  if (WIFSIGNALED(status)) {
    throw tool_error(program + ": ended by signal " + std::to_string(WTERMSIG(status)));
  }
  if (WEXITSTATUS(status) != 0) {
    throw tool_error(program + ": failed with exit status " + std::to_string(WEXITSTATUS(status)));
  }
}

}  // namespace vorn
