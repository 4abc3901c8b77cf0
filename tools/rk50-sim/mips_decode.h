// The few MIPS32 instruction words the board looks at: those the trace records, the halt's branch
// to itself, and the loads and stores that find the instruction behind a memory access within its
// translation block.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

namespace rk50 {

// CACHE op, offset(base)
struct cache_instruction {
  uint32_t operation;
  uint32_t base;
  int32_t offset;
};
struct sync_instruction {
  uint32_t stype;
};
// MTC0 rt, rd, sel
struct mtc0_instruction {
  uint32_t source;
  uint32_t reg;
  uint32_t select;
};
struct ehb_instruction {};
using traced_instruction = std::variant<cache_instruction, sync_instruction, mtc0_instruction, ehb_instruction>;

// CACHE, SYNC, MTC0 or EHB, with its operands.
std::optional<traced_instruction> decode_traced(uint32_t word);
inline bool is_traced(uint32_t word, uint32_t) { return decode_traced(word).has_value(); }

// An unconditional branch or jump to its own address: the endless loop of a halt.
bool is_branch_to_self(uint32_t word, uint32_t address);

// A load or a store: the effective address is the base register plus the offset. LWL, LWR, SWL
// and SWR reach the aligned word that holds their address.
struct memory_access {
  uint32_t base;
  int32_t offset;
  uint32_t size;
  bool store;
  bool partial_word;
};
std::optional<memory_access> decode_memory_access(uint32_t word);

}  // namespace rk50
