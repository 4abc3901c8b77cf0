// A private temporary directory, removed with everything in it when the object goes.
#pragma once

#include <string>

namespace vorn {

class temp_dir {
 public:
  temp_dir();  // under $TMPDIR, else /tmp; throws tool_error
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
  ~temp_dir();

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace vorn
