// Faults: a MIPS exception, named by its Cause code and at the instruction that raised it, and an
// access to an address where the board has nothing.
#pragma once

#include <cstdint>

#include "machine.h"
#include "mips_exception.h"
#include "watcher.h"

namespace rk50 {

class fault_watcher final : public watcher {
 public:
  void attach(machine& board) override;

 private:
  void on_exception(uint32_t number);
  void on_unmapped(access_kind kind, uint32_t address, uint32_t size);
  uint32_t faulting_instruction(const mips_exception& exception) const;

  machine* board_ = nullptr;
};

}  // namespace rk50
