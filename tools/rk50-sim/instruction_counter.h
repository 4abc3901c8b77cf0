// Counting executed instructions, in all and by routine, and the instruction limit. Unicorn
// reports each block as it starts, with its size: one plain counter per routine takes the block's
// instructions, the routine found once per block address and remembered.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "watcher.h"

namespace rk50 {

// A routine of the running code, for instruction counts by name.
struct code_range {
  std::string name;
  uint32_t begin;
  uint32_t end;  // exclusive
};

class instruction_counter final : public watcher {
 public:
  // LIMIT 0: none; otherwise the run ends before a block would pass it.
  instruction_counter(uint64_t limit, std::vector<code_range> ranges);

  void attach(machine& board) override;
  void finish(const machine& board, run_result& result) override;

  void on_block(uint32_t address, uint32_t size);

 private:
  uint32_t routine_of(uint32_t address) const;  // ranges_.size() for none

  machine* board_ = nullptr;
  uint64_t limit_;
  uint64_t total_ = 0;
  std::vector<code_range> ranges_;  // sorted by begin
  std::vector<uint64_t> counts_;    // by routine
  struct remembered {
    uint32_t block = 1;  // no block starts at an odd address
    uint32_t routine = 0;
  };
  std::array<remembered, 4096> routines_{};  // by block address, direct-mapped
};

}  // namespace rk50
