#include "run_program.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "signal_cleanup.h"
#include "tool_error.h"

extern char** environ;

namespace vorn {
namespace {

// Starts the child with the signal mask this process had before HOLD.
class spawn_attributes {
 public:
  explicit spawn_attributes(const signals_held& hold) {
    ::posix_spawnattr_init(&attributes_);
    ::posix_spawnattr_setsigmask(&attributes_, &hold.outside_mask());
    ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK);
  }
  spawn_attributes(const spawn_attributes&) = delete;
  spawn_attributes& operator=(const spawn_attributes&) = delete;
  ~spawn_attributes() { ::posix_spawnattr_destroy(&attributes_); }
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

}  // namespace

void run_program(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  const std::string& program = argv.at(0);
  pid_t child = 0;
  std::optional<child_on_signal> forwarding;
  {
    // A signal from here on reaches the child too, however early it comes.
    const signals_held hold;
    const spawn_attributes attributes(hold);
    if (const int error = ::posix_spawnp(&child, program.c_str(), nullptr, attributes.get(),
                                         args.data(), environ);
        error != 0) {
      throw tool_error(program + ": cannot run: " + std::strerror(error));
    }
    forwarding.emplace(child);
  }
  // Waited for first without reaping it, so that its process id stays its own while the
  // handler may still signal it.
  siginfo_t ended{};
  while (::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT) < 0) {
    if (errno != EINTR) throw tool_error(program + ": cannot wait for it: " + std::strerror(errno));
  }
  int status = 0;
  {
    const signals_held hold;
    forwarding.reset();
    ::waitpid(child, &status, 0);
  }
  if (WIFSIGNALED(status)) {
    throw tool_error(program + ": ended by signal " + std::to_string(WTERMSIG(status)));
  }
  if (WEXITSTATUS(status) != 0) {
    throw tool_error(program + ": failed with exit status " + std::to_string(WEXITSTATUS(status)));
  }
}

}  // namespace vorn
