// Running another program to its end, with this process's standard streams.
#pragma once

#include <string>
#include <vector>

namespace vorn {

// Runs ARGV (argv[0] is looked up in PATH unless it holds a '/') and waits for it. Throws
// tool_error naming the program when it cannot be started, ends on a signal or exits non-zero.
void run_program(const std::vector<std::string>& argv);

}  // namespace vorn
