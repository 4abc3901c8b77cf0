// Helpers of the image tests: running programs and directory listings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace vorn::test {

struct run_result {
  int status;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

// Runs ARGV to its end with its standard output and error captured.
run_result run(const std::vector<std::string>& argv);

// The names in a directory, sorted.
std::vector<std::string> list_dir(const std::string& path);

// A private directory for one test and a command-line tool run on its files.
class tool_dir {
 protected:
  std::string path(const std::string& name) const { return dir_.file(name); }
  void write(const std::string& name, const std::vector<uint8_t>& bytes) const;
  std::vector<uint8_t> read(const std::string& name) const;
  std::vector<std::string> files() const { return list_dir(dir_.path()); }
  // Runs PROGRAM with ARGS; arguments starting with '@' name files in the directory.
  run_result run_tool(const std::string& program, const std::vector<std::string>& args) const;

 private:
  temp_dir dir_;
};

}  // namespace vorn::test
