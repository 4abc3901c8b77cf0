#include "path_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "tool_error.h"

namespace vorn {
namespace {

// As many links as the system itself follows before it reports a loop.
constexpr int max_links = 40;

std::string read_link(const std::string& link, const std::string& named) {
  std::vector<char> text(256);
  for (;;) {
    const ssize_t length = ::readlink(link.c_str(), text.data(), text.size());
    if (length < 0) throw file_error(named, errno);
    if (static_cast<size_t>(length) < text.size()) return std::string(text.data(), static_cast<size_t>(length));
    text.resize(2 * text.size());
  }
}

}  // namespace

std::string follow_links(const std::string& path) {
  std::string current = path;
  for (int links = 0;; ++links) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0) {
      if (errno == ENOENT) return current;  // a new file, or where a dangling link points
      throw file_error(path, errno);
    }
    if (!S_ISLNK(info.st_mode)) return current;
    if (links == max_links) throw file_error(path, ELOOP);
    const std::filesystem::path target = read_link(current, path);
    current = target.is_absolute() ? target.string()
                                   : (std::filesystem::path(current).parent_path() / target).string();
  }
}

bool file_identity::same_file(const file_identity& other) const {
  if (exists != other.exists) return false;
  return exists ? device == other.device && inode == other.inode : normal_path == other.normal_path;
}

file_identity identify(const std::string& path) {
  file_identity id;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    id.exists = true;
    id.device = info.st_dev;
    id.inode = info.st_ino;
    return id;
  }
  std::string target = path;
  try {
    target = follow_links(path);
  } catch (const tool_error&) {
    // a loop or an unreadable link: the path as written is all there is to compare
  }
  std::error_code error;
  const auto absolute = std::filesystem::absolute(target, error);
  const auto normal = std::filesystem::weakly_canonical(absolute, error);
  id.normal_path = (error ? absolute.lexically_normal() : normal).string();
  return id;
}

}  // namespace vorn
