#include "signal_cleanup.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>

#include "tool_error.h"

namespace vorn {
namespace {

constexpr std::array handled_signals{SIGHUP, SIGINT, SIGPIPE, SIGTERM};

// One run holds a few outputs and one working directory at a time; the table only needs room
// for those, and it must be fixed because the handler cannot allocate.
constexpr size_t slot_count = 64;

struct slot {
  std::atomic<const char*> path{nullptr};  // in use while not null
  std::atomic<bool> directory{false};
};

static_assert(std::atomic<const char*>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
                  std::atomic<pid_t>::is_always_lock_free,
              "the handler may only touch lock-free atomics");

std::array<slot, slot_count> slots;
std::atomic<pid_t> running_child{0};
std::mutex registration;  // the handler never takes it

void remove_files() {
  for (const auto& entry : slots) {
    const char* path = entry.path.load();
    if (path != nullptr && !entry.directory.load()) ::unlink(path);
  }
}

// Again as long as one goes, so that a directory inside another registered one need not come
// first in the table.
void remove_directories() {
  for (bool removed = true; removed;) {
    removed = false;
    for (const auto& entry : slots) {
      const char* path = entry.path.load();
      if (path != nullptr && entry.directory.load() && ::rmdir(path) == 0) removed = true;
    }
  }
}

void on_signal(int signal_number) {
  if (const pid_t child = running_child.load(); child > 0) {
    ::kill(child, signal_number);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  remove_files();
  remove_directories();

  ::signal(signal_number, SIG_DFL);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  ::raise(signal_number);
}

// At every registration rather than once, so that a forked child whose dispositions were reset
// gets the handler again.
void install_handler() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  action.sa_mask = cleanup_signals();  // one clean-up at a time
  for (const int number : handled_signals) {
    struct sigaction previous {};
    if (::sigaction(number, nullptr, &previous) != 0 || previous.sa_handler == on_signal) continue;
    // A signal ignored at start stays ignored, as a shell's background job expects.
    if (previous.sa_handler == SIG_IGN) continue;
    ::sigaction(number, &action, nullptr);
  }
}

}  // namespace

sigset_t cleanup_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int number : handled_signals) sigaddset(&set, number);
  return set;
}

removed_on_signal::removed_on_signal(std::string path, kind what) : path_(std::move(path)) {
  install_handler();
  const std::lock_guard lock(registration);
  for (slot_ = 0; slot_ < slots.size(); ++slot_) {
    if (slots[slot_].path.load() == nullptr) break;
  }
  if (slot_ == slots.size()) {
    throw tool_error(path_ + ": more than " + std::to_string(slot_count) +
                     " temporary files at once");
  }
  slots[slot_].directory.store(what == kind::directory);
  slots[slot_].path.store(path_.c_str());
}

removed_on_signal::~removed_on_signal() {
  const std::lock_guard lock(registration);
  slots[slot_].path.store(nullptr);
}

signals_held::signals_held() {
  const sigset_t set = cleanup_signals();
  ::pthread_sigmask(SIG_BLOCK, &set, &old_);
}

signals_held::~signals_held() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

child_on_signal::child_on_signal(pid_t child) {
  install_handler();
  running_child.store(child);
}

child_on_signal::~child_on_signal() { running_child.store(0); }

}  // namespace vorn
