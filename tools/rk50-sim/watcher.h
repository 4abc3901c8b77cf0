// Something that watches a run on the board: it puts its hooks on the machine before the run and
// adds what it saw to the result after it. The board attaches its own watchers (trace, ends,
// faults, counting, write policy) and any others its configuration brings.
#pragma once

namespace rk50 {

class machine;
struct run_result;

class watcher {
 public:
  virtual ~watcher() = default;
  virtual void attach(machine& board) = 0;
  virtual void finish(const machine&, run_result&) {}
};

}  // namespace rk50
