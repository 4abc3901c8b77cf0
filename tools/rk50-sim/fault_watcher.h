// Faults: a MIPS exception, named by its Cause code, and an access to an address where the board
// has nothing, both at the instruction that made them. Unicorn does not say which instruction
// that is (its program counter reads 0 in the exception hook), only which translation block ran:
// an exception found while translating ends its block, so it is the block's last instruction;
// for one from inside a block the board runs again to that block and steps through it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "machine.h"
#include "watcher.h"

namespace rk50 {

class fault_watcher final : public watcher {
 public:
  void attach(machine& board) override;

  // The block to step through when the faulting instruction is not known yet.
  std::optional<uint64_t> block_to_replay() const { return replay_block_; }
  // The message for the fault at PC.
  std::string message(uint32_t pc) const;

 private:
  void on_exception(uint32_t number);
  void on_unmapped(access_kind kind, uint32_t address, uint32_t size);

  machine* board_ = nullptr;
  std::string what_;
  std::string where_;  // " at " or " by the instruction at "
  std::optional<uint64_t> replay_block_;
};

}  // namespace rk50
