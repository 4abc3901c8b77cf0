// A private temporary directory, removed with everything in it when the object goes, and by a
// signal that ends the process as far as it holds only tracked files (signal_cleanup.h).
#pragma once

#include <list>
#include <memory>
#include <string>

#include "signal_cleanup.h"

namespace vorn {

class temp_dir {
 public:
  temp_dir();  // under $TMPDIR, else /tmp; throws tool_error
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
  ~temp_dir();

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  // file(NAME), which a signal's clean-up removes as well: for every file a run puts here
  // itself or through a program it runs, so that the directory can go with them.
  const std::string& track(const std::string& name);

 private:
  std::string path_;
  std::unique_ptr<removed_on_signal> registered_;
  std::list<removed_on_signal> tracked_;  // in place: the handler's table points into them
};

}  // namespace vorn
