/*
 * Starts children, collects their output and status, and handles the files of a test's directory.
 * Both child_process constructors send output to files in capture_, and wait() reads those files
 * once the child is reaped. The flag reaped_ ties running(), wait() and the destructor together:
 * once it is set, the pid may belong to another process and must not be waited for or signalled
 * again.
 */
#include "test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "file_io.h"
#include "memory_map.h"
#include "signal_cleanup.h"

extern char** environ;

namespace vorn::test {
namespace {

// A child ended by SIGINT (2) gives 130. The waits here do not ask for stopped children, so a
// status is either an exit or a signal.
int status_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

}  // namespace

child_process::child_process(const std::vector<std::string>& argv) {
  const std::string out_path = capture_.file("out"), err_path = capture_.file("err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Ignored signals stay ignored across an exec, so they are put back to their default explicitly.
  const sigset_t defaults = cleanup_signals();
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // The signal mask is inherited too; an empty one keeps a signal blocked here from staying
  // blocked in the program.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  // Without these flags posix_spawn disregards the two sets stored above.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> args;
  // The pointers refer to the strings in argv, which outlives the spawn. argv must not be empty:
  // its first entry is the program's path, and PATH is not searched.
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const int error = posix_spawn(&pid_, args[0], &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error instead of setting errno. Throwing from the constructor means
  // the destructor does not run, so no unset pid is signalled.
  if (error != 0) throw std::runtime_error("cannot run " + argv[0] + ": " + std::strerror(error));
}

child_process::child_process(const std::function<void()>& body) {
  const std::string out_path = capture_.file("out"), err_path = capture_.file("err");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error(std::string("cannot fork: ") + std::strerror(errno));
  if (pid_ > 0) return;
  const sigset_t set = cleanup_signals();
  // The defaults are restored before the signals are unblocked; the other way round, a signal
  // could still run a handler inherited from the parent.
  for (int number = 1; number < NSIG; ++number) {
    if (sigismember(&set, number) == 1) signal(number, SIG_DFL);
  }
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  dup2(open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
  dup2(open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
  int status = 0;
  try {
    body();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    status = 1;
  }
  std::fflush(nullptr);
  // Ends the child without unwinding into the copied test or running exit handlers, which belong
  // to the parent. As _exit does not flush stdio, the line above does.
  _exit(status);
}

child_process::~child_process() {
  if (reaped_) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

bool child_process::running() {
  // With WNOHANG, waitpid gives 0 while the child runs. The status is kept for a later wait().
  if (!reaped_ && waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
  return !reaped_;
}

// Can be called again after the child has ended: the loop is skipped and the captured files are
// read once more.
run_result child_process::wait() {
  while (!reaped_) {
    if (waitpid(pid_, &status_, 0) == pid_) reaped_ = true;
    else if (errno != EINTR) throw std::runtime_error("cannot wait for a child");
  }
  const auto text = [this](const char* name) {
    const auto bytes = read_file(capture_.file(name), ram_size);
    return std::string(bytes.begin(), bytes.end());
  };
  return {status_of(status_), text("out"), text("err")};
}

run_result run(const std::vector<std::string>& argv) { return child_process(argv).wait(); }

// A result shorter than count means that the child ended first.
std::vector<uint8_t> read_while_running(int fd, child_process& child, size_t count) {
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  // Once the child has ended, one last pass takes what it left in the pipe.
  for (bool last_pass = false;;) {
    const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, count - bytes.size()));
    if (got > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    if (bytes.size() == count) return bytes;
    // Comes before the test of last_pass, so the last pass goes on until the pipe has nothing more
    // to give.
    if (got > 0) continue;
    if (last_pass) return bytes;
    // Nothing yet, or no writer yet: the poll's time-out only paces the look at the child.
    if (!child.running()) {
      // The child may have written between the read above and its end, so stopping at once could
      // lose bytes.
      last_pass = true;
      continue;
    }
    pollfd wanted{fd, POLLIN, 0};
    ::poll(&wanted, 1, 20);
  }
}

void tool_dir::write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  write_file_atomically(path(name), bytes);
}

std::vector<uint8_t> tool_dir::read(const std::string& name) const { return read_file(path(name), ram_size); }

void tool_dir::make_fifo(const std::string& name) const {
  if (mkfifo(path(name).c_str(), 0644) != 0) throw std::runtime_error("mkfifo " + name + ": " + std::strerror(errno));
}

bool tool_dir::make_device(const std::string& name, unsigned major, unsigned minor) const {
  if (mknod(path(name).c_str(), S_IFCHR | 0666, makedev(major, minor)) == 0) return true;
  // Lack of permission is reported as false so that a test can do without the device; other errors
  // throw.
  if (errno == EPERM || errno == EACCES) return false;
  throw std::runtime_error("mknod " + name + ": " + std::strerror(errno));
}

std::vector<std::string> tool_dir::command(const std::string& program,
                                           const std::vector<std::string>& args) const {
  std::vector<std::string> argv{program};
  // "@in" becomes the path of "in" in the directory. Only a leading '@' counts, and program is
  // passed on unchanged.
  for (const auto& arg : args) argv.push_back(arg.starts_with("@") ? path(arg.substr(1)) : arg);
  return argv;
}

std::vector<std::string> list_dir(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order, and the tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vorn::test
