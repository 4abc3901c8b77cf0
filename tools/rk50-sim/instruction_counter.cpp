/*
 * Adds up the instructions executed, in total and per routine, and ends the run at a limit. attach
 * hooks the board's block starts; on_block then charges each block's words to the routine that
 * holds its first address, and finish copies the sums into the result. attach has to come before
 * the run, since on_block ends it through board_.
 */
#include "instruction_counter.h"

#include <algorithm>

#include "machine.h"
#include "run_result.h"

namespace rk50 {

instruction_counter::instruction_counter(uint64_t limit, std::vector<code_range> ranges)
    : limit_(limit), ranges_(std::move(ranges)) {
  std::sort(ranges_.begin(), ranges_.end(),
            [](const code_range& a, const code_range& b) { return a.begin < b.begin; });
  // One slot more than there are ranges: routine_of returns that last index for code outside all
  // of them.
  counts_.assign(ranges_.size() + 1, 0);
}

void instruction_counter::attach(machine& board) {
  board_ = &board;
  board.on_block<instruction_counter, &instruction_counter::on_block>(*this);
}

uint32_t instruction_counter::routine_of(uint32_t address) const {
  const auto next = std::upper_bound(ranges_.begin(), ranges_.end(), address,
                                     [](uint32_t value, const code_range& r) { return value < r.begin; });
  if (next == ranges_.begin()) return static_cast<uint32_t>(ranges_.size());
  const auto found = next - 1;
  if (address >= found->end) return static_cast<uint32_t>(ranges_.size());
  return static_cast<uint32_t>(found - ranges_.begin());
}

void instruction_counter::on_block(uint32_t address, uint32_t size) {
  const uint64_t count = size / 4;
  // Checked before counting: with limit 100 and 98 counted, a block of 12 bytes (3 instructions)
  // ends the run, while one of 8 bytes still runs.
  if (limit_ != 0 && total_ + count > limit_) {
    board_->request_end({outcome::limit, address, {}, {}});
    return;
  }
  total_ += count;
  auto& known = routines_[(address >> 2) % routines_.size()];
  if (known.block != address) known = {address, routine_of(address)};
  counts_[known.routine] += count;
}

void instruction_counter::finish(const machine&, run_result& result) {
  result.instructions = total_;
  for (size_t i = 0; i < ranges_.size(); ++i) {
    if (counts_[i] != 0) result.instructions_by_range[ranges_[i].name] += counts_[i];
  }
}

}  // namespace rk50
