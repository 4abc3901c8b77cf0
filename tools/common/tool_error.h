// The one exception type of the host tools: its message is ready for the user ("FILE: reason").
#pragma once

#include <stdexcept>

namespace vorn {

struct tool_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace vorn
