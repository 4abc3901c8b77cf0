// What a host tool removes when a signal ends it: SIGHUP, SIGINT, SIGPIPE or SIGTERM.
//
// While anything is registered here, a handler for those signals (except one the process was
// started with ignored) passes the signal on to the running child, if there is one, and waits for
// it, so that it stops writing; then it unlinks every registered file, removes every registered
// directory (empty by then) and ends the process by the same signal with its default action. The
// handler does only async-signal-safe work: it walks a fixed table of prepared paths.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace vorn {

// SIGHUP, SIGINT, SIGPIPE and SIGTERM: the signals the clean-up handles.
sigset_t cleanup_signals();

// A path removed if one of those signals ends the process while the object lives. Removing it
// in the ordinary course is the owner's work; the object only forgets it when it goes.
class removed_on_signal {
 public:
  enum class kind { file, directory };
  // Throws tool_error when too many paths are registered at once.
  explicit removed_on_signal(std::string path, kind what = kind::file);
  removed_on_signal(const removed_on_signal&) = delete;
  removed_on_signal& operator=(const removed_on_signal&) = delete;
  ~removed_on_signal();

  const std::string& path() const { return path_; }

 private:
  std::string path_;  // the table points at its characters
  size_t slot_;
};

// Holds those signals back while it lives and lets them through when it goes: for the steps that
// create or remove a path together with its registration, which the handler must not split.
class signals_held {
 public:
  signals_held();
  signals_held(const signals_held&) = delete;
  signals_held& operator=(const signals_held&) = delete;
  ~signals_held();

  // The signal mask outside this hold, for a child that should start without it.
  const sigset_t& outside_mask() const { return old_; }

 private:
  sigset_t old_;
};

// While it lives, one of those signals is passed on to CHILD before anything is removed. Create
// it under signals_held right after the child starts, and let it go only once the child has been
// waited for without being reaped (waitid with WNOWAIT), so that the handler never signals a
// process id that may have been given to another process.
class child_on_signal {
 public:
  explicit child_on_signal(pid_t child);
  child_on_signal(const child_on_signal&) = delete;
  child_on_signal& operator=(const child_on_signal&) = delete;
  ~child_on_signal();
};

}  // namespace vorn
