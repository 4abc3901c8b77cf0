// The loader's write policy (--check-writes): until the hand-off, every store must land where the
// memory map lets the loader write: the copy region, the variables, the stack and the decoder's
// workspace (as wide as the variables' lc and lp make it), and the kernel image as wide as
// kernel_size says. A store hook takes every store of the run through Unicorn's slow path, so this
// belongs on small images.
#pragma once

#include <cstdint>
#include <vector>

#include "loader_map.h"
#include "run_result.h"
#include "watcher.h"

namespace rk50 {

class write_policy final : public watcher {
 public:
  static constexpr size_t kept_violations = 1000;

  explicit write_policy(const vorn::memory_map& map) : map_(map) {}

  void attach(machine& board) override;

  const std::vector<write_violation>& violations() const { return violations_; }  // the first ones
  uint64_t violation_count() const { return count_; }

 private:
  void on_store(uint32_t address, uint32_t size);
  bool allowed(uint32_t physical_begin, uint64_t physical_end) const;

  machine* board_ = nullptr;
  vorn::memory_map map_;
  std::vector<write_violation> violations_;
  uint64_t count_ = 0;
};

}  // namespace rk50
