// How a run on the board ended, and what the board kept of it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace rk50 {

enum class outcome { handoff, kernel_done, halt, stopped, fault, limit };
const char* outcome_name(outcome value);

struct run_result {
  outcome how = outcome::fault;
  uint32_t pc = 0;                        // where it ended; for a fault, the faulting instruction
  std::string fault;                      // what went wrong, for outcome::fault
  std::optional<uint32_t> exception_code; // Cause.ExcCode, when the fault is a MIPS exception
  std::array<uint32_t, 32> gpr{};         // at the end of the run
  uint32_t status = 0;
  bool handed_off = false;                // the hand-off happened (also with run_kernel)
  std::array<uint32_t, 32> gpr_at_handoff{};
  uint32_t status_at_handoff = 0;
  uint64_t instructions = 0;              // when counting
  std::map<std::string, uint64_t> instructions_by_range;
};

// A store outside what the memory map lets the loader write.
struct write_violation {
  uint32_t pc;
  uint32_t address;
  uint32_t size;
};

}  // namespace rk50
