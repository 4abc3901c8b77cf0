/*
 * Recognises MIPS32 instruction words by their fixed bits and pulls out their operands. The
 * decoders keep no state and look only at the word, is_branch_to_self at its address too, so they
 * can be called in any order; a word outside their set gives nullopt or false.
 */
#include "mips_decode.h"

namespace rk50 {

namespace {

constexpr uint32_t opcode(uint32_t word) { return word >> 26; }
constexpr uint32_t rs(uint32_t word) { return (word >> 21) & 31u; }
constexpr uint32_t rt(uint32_t word) { return (word >> 16) & 31u; }
constexpr uint32_t rd(uint32_t word) { return (word >> 11) & 31u; }
// The cast to int16_t extends the sign: 0xFFFC becomes -4.
constexpr int32_t immediate(uint32_t word) { return static_cast<int16_t>(word & 0xFFFFu); }

constexpr uint32_t op_regimm = 0x01, op_j = 0x02, op_beq = 0x04, op_cache = 0x2F;
constexpr uint32_t regimm_bgez = 0x01;
constexpr uint32_t ehb_word = 0x000000C0u;  // sll $0, $0, 3

}  // namespace

std::optional<traced_instruction> decode_traced(uint32_t word) {
  if (opcode(word) == op_cache) return cache_instruction{rt(word), rs(word), immediate(word)};
  // The mask leaves out bits 6 to 10, the stype, so SYNC matches with any of its values.
  if ((word & 0xFFFFF83Fu) == 0x0000000Fu) return sync_instruction{(word >> 6) & 31u};
  if ((word & 0xFFE007F8u) == 0x40800000u) return mtc0_instruction{rt(word), rd(word), word & 7u};
  if (word == ehb_word) return ehb_instruction{};
  return std::nullopt;
}

bool is_branch_to_self(uint32_t word, uint32_t address) {
  // A branch offset counts words from the instruction after the branch, so -1 (0xFFFF) leads back
  // to the branch: address + 4 - 4.
  const bool back_one = (word & 0xFFFFu) == 0xFFFFu;
  if (opcode(word) == op_beq && rs(word) == rt(word) && back_one) return true;  // beq r, r, self
  if (opcode(word) == op_regimm && rs(word) == 0 && rt(word) == regimm_bgez && back_one) {
    return true;  // bgez zero, self
  }
  if (opcode(word) == op_j) {
    // A jump keeps the top four bits of the address after it: the word 0x08000400 at 0x80001000
    // has index 0x400 and so the target 0x80000000 | 0x1000, its own address.
    const uint32_t target = ((address + 4) & 0xF0000000u) | ((word & 0x03FFFFFFu) << 2);
    return target == address;
  }
  return false;
}

std::optional<memory_access> decode_memory_access(uint32_t word) {
  struct form {
    uint32_t size;
    bool store, partial;
  };
  std::optional<form> f;
  switch (opcode(word)) {
    case 0x20: case 0x24: f = form{1, false, false}; break;  // lb, lbu
    case 0x21: case 0x25: f = form{2, false, false}; break;  // lh, lhu
    case 0x23: case 0x30: f = form{4, false, false}; break;  // lw, ll
    case 0x22: case 0x26: f = form{4, false, true}; break;   // lwl, lwr
    case 0x28: f = form{1, true, false}; break;              // sb
    case 0x29: f = form{2, true, false}; break;              // sh
    case 0x2B: case 0x38: f = form{4, true, false}; break;   // sw, sc
    case 0x2A: case 0x2E: f = form{4, true, true}; break;    // swl, swr
    default: return std::nullopt;
  }
  return memory_access{rs(word), immediate(word), f->size, f->store, f->partial};
}

}  // namespace rk50
