// The one exception type of the host tools: its message is ready for the user ("FILE: reason").
#pragma once

#include <cstring>
#include <stdexcept>
#include <string>

namespace vorn {

struct tool_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "PATH: " and the system's words for ERROR, an errno value.
inline tool_error file_error(const std::string& path, int error) {
  return tool_error(path + ": " + std::strerror(error));
}

}  // namespace vorn
