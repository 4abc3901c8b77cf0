// Helpers of the image tests: running programs, directory listings and the special files that
// the command-line tests write to and read from.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace vorn::test {

struct run_result {
  int status;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

// A program started with its standard output and error captured, and with the signals that end
// a tool at their default action whatever this process ignores.
class child_process {
 public:
  explicit child_process(const std::vector<std::string>& argv);
  // BODY run in a forked copy of this process, which exits with 0 after it (1 on an exception).
  explicit child_process(const std::function<void()>& body);
  child_process(const child_process&) = delete;
  child_process& operator=(const child_process&) = delete;
  ~child_process();  // kills and reaps a child not waited for

  pid_t pid() const { return pid_; }
  bool running();  // false once it has ended (it is then reaped)
  run_result wait();

 private:
  temp_dir capture_;
  pid_t pid_ = 0;
  bool reaped_ = false;
  int status_ = 0;
};

// Runs ARGV to its end with its standard output and error captured.
run_result run(const std::vector<std::string>& argv);

// The names in a directory, sorted.
std::vector<std::string> list_dir(const std::string& path);

// Reads from FD, opened without blocking, until COUNT bytes have come or CHILD has ended: for a
// FIFO that the child writes to when it has reached the point a test waits for.
std::vector<uint8_t> read_while_running(int fd, child_process& child, size_t count);

// A private directory for one test and a command-line tool run on its files.
class tool_dir {
 protected:
  std::string path(const std::string& name) const { return dir_.file(name); }
  void write(const std::string& name, const std::vector<uint8_t>& bytes) const;
  std::vector<uint8_t> read(const std::string& name) const;
  std::vector<std::string> files() const { return list_dir(dir_.path()); }
  void make_fifo(const std::string& name) const;
  // A character device like /dev/null (1, 3) or /dev/full (1, 7); false where this process may
  // not make device nodes.
  bool make_device(const std::string& name, unsigned major, unsigned minor) const;
  // Arguments starting with '@' name files in the directory.
  std::vector<std::string> command(const std::string& program, const std::vector<std::string>& args) const;
  run_result run_tool(const std::string& program, const std::vector<std::string>& args) const {
    return run(command(program, args));
  }

 private:
  temp_dir dir_;
};

}  // namespace vorn::test
