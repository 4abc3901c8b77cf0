// The outputs of one run of a host tool, put in place together.
//
// Each output is declared first (add_output), then given its bytes (write), then all of them are
// put in place at once (commit):
// - a new path or an existing regular file is written to a temporary file beside it, which the
//   commit renames over it;
// - a symbolic link is followed to its final target, which is replaced that way; the link stays;
// - an existing FIFO, device or other file that is neither regular nor a directory is written
//   through at the commit, never replaced;
// - a directory is refused.
// Before the commit nothing of the run shows at any output. A run that fails (the set goes
// without a commit) or that a signal ends (see signal_cleanup.h) leaves none of its outputs and
// none of its temporaries behind. In the commit the write-throughs come first, since they cannot
// be taken back, and the renames last; should a rename still fail, the outputs renamed before it
// stay.
//
// The run's inputs are declared as well (add_input): an output on the same file as another
// output or as an input is refused when it is declared, before anything is read. "The same file"
// is decided by device and inode where the file exists, else by the absolute, normalised path
// with links followed (path_identity.h).
//
//   vorn::output_set outputs;
//   outputs.add_input(image_path);
//   const auto report = outputs.add_output(report_path);  // same_path_error, tool_error
//   const auto dump = outputs.add_output(dump_path);
//   ...                                                   // read, compute
//   outputs.write(report, report_bytes);                  // tool_error
//   outputs.write(dump, dump_bytes);
//   outputs.commit();                                     // tool_error
//
// Every tool_error names the path as it was given and the reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "path_identity.h"
#include "signal_cleanup.h"
#include "tool_error.h"

namespace vorn {

// Two outputs, or an output and an input, on one file: a usage error for the tools.
struct same_path_error : tool_error {
  using tool_error::tool_error;
};

class output_set {
 public:
  using output_id = size_t;

  output_set() = default;
  output_set(const output_set&) = delete;
  output_set& operator=(const output_set&) = delete;
  ~output_set();  // removes whatever temporaries a set without a commit still has

  // Throws same_path_error when PATH is the same file as an output declared before.
  void add_input(const std::string& path);

  // Throws same_path_error when PATH is the same file as an output or input declared before,
  // tool_error when it is a directory, lies in no directory or its links cannot be followed.
  output_id add_output(const std::string& path);

  // The output's bytes, once: written to its temporary file now, or kept for a write-through.
  void write(output_id output, std::span<const uint8_t> bytes);

  // Puts every output in place; each must have been written.
  void commit();

 private:
  struct output {
    std::string path;    // as given, for messages
    std::string target;  // with the links at its end followed
    file_identity identity;
    bool write_through = false;
    bool written = false;
    std::vector<uint8_t> through_bytes;
    std::unique_ptr<removed_on_signal> temporary;
  };

  enum class role { input, output };
  // Throws same_path_error when PATH, of ROLE, is the same file as an output declared before or,
  // for an output, as an input.
  void check_distinct(const file_identity& identity, const std::string& path, role as) const;
  void discard_temporary(output& out);

  std::vector<output> outputs_;
  std::vector<std::pair<std::string, file_identity>> inputs_;
  bool committed_ = false;
};

}  // namespace vorn
