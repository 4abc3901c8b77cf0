// Which file a path names: symbolic links followed to their end, and whether two paths name one
// file, for the outputs and inputs of one run.
#pragma once

#include <sys/types.h>

#include <string>

namespace vorn {

// PATH with the symbolic links at its end followed to the path of the file they finally name,
// which need not exist: a dangling link gives the path it points to. Links in the directory part
// are left to the system. Throws tool_error "PATH: reason" for a loop of links or a path that
// cannot be looked at.
std::string follow_links(const std::string& path);

// A file by device and inode where it exists, else by its absolute, normalised path (links
// followed as far as they lead).
struct file_identity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string normal_path;

  bool same_file(const file_identity& other) const;
};

file_identity identify(const std::string& path);

}  // namespace vorn
