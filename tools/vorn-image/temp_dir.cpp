/*
 * Creates a uniquely named directory and has it and its tracked files removed by the destructor or
 * on a signal.
 */
#include "temp_dir.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "tool_error.h"

namespace vorn {

temp_dir::temp_dir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                        "/vorn-image.XXXXXX";
  // mkdtemp overwrites the X's in place, so it gets a writable copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const signals_held hold;  // the directory and its registration come into being together
  if (::mkdtemp(name.data()) == nullptr) {
    throw tool_error(pattern + ": cannot create a temporary directory: " + std::strerror(errno));
  }
  path_ = name.data();
  // No destructor runs after a throwing constructor, so the still empty directory is removed here.
  try {
    registered_ = std::make_unique<removed_on_signal>(path_, removed_on_signal::kind::directory);
  } catch (...) {
    ::rmdir(path_.c_str());
    throw;
  }
}

temp_dir::~temp_dir() {
  const signals_held hold;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  tracked_.clear();
  registered_.reset();
}

// List elements never move, so the returned reference survives later calls, until the destructor
// clears the list.
const std::string& temp_dir::track(const std::string& name) {
  return tracked_.emplace_back(file(name)).path();
}

}  // namespace vorn
