// Finds the few instructions the board watches, so that hooks sit on their exact addresses
// instead of on every instruction.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "trace.h"

namespace rk50 {

// The traced meaning of one instruction word: CACHE, SYNC or MTC0, and its operands.
struct traced_instruction {
  trace_event::kind what;
  uint32_t op;    // cache operation, sync stype or CP0 register
  uint32_t sel;   // MTC0 select
  uint32_t base;  // CACHE: base register; MTC0: source register
  int32_t offset; // CACHE: signed displacement
};
std::optional<traced_instruction> decode_traced(uint32_t word);

// An unconditional branch or jump to its own address: the endless loop of a halt.
bool is_branch_to_self(uint32_t word, uint32_t address);

struct code_marks {
  std::vector<uint32_t> traced;  // addresses of CACHE, SYNC and MTC0
  std::vector<uint32_t> halts;   // addresses of branches to themselves
};
// Scans the words of CODE as placed at ADDRESS (a multiple of 4).
code_marks scan_code(std::span<const uint8_t> code, uint32_t address);

}  // namespace rk50
