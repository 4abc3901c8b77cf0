#include "mips_decode.h"

namespace rk50 {

namespace {

constexpr uint32_t opcode(uint32_t word) { return word >> 26; }
constexpr uint32_t rs(uint32_t word) { return (word >> 21) & 31u; }
constexpr uint32_t rt(uint32_t word) { return (word >> 16) & 31u; }
constexpr uint32_t rd(uint32_t word) { return (word >> 11) & 31u; }
constexpr uint32_t funct(uint32_t word) { return word & 63u; }
constexpr int32_t immediate(uint32_t word) { return static_cast<int16_t>(word & 0xFFFFu); }

constexpr uint32_t op_special = 0x00, op_regimm = 0x01, op_j = 0x02, op_beq = 0x04, op_addi = 0x08,
                   op_cache = 0x2F;
constexpr uint32_t regimm_bgez = 0x01;
constexpr uint32_t ehb_word = 0x000000C0u;  // sll $0, $0, 3

}  // namespace

std::optional<traced_instruction> decode_traced(uint32_t word) {
  if (opcode(word) == op_cache) return cache_instruction{rt(word), rs(word), immediate(word)};
  if ((word & 0xFFFFF83Fu) == 0x0000000Fu) return sync_instruction{(word >> 6) & 31u};
  if ((word & 0xFFE007F8u) == 0x40800000u) return mtc0_instruction{rt(word), rd(word), word & 7u};
  if (word == ehb_word) return ehb_instruction{};
  return std::nullopt;
}

bool is_branch_to_self(uint32_t word, uint32_t address) {
  const bool back_one = (word & 0xFFFFu) == 0xFFFFu;
  if (opcode(word) == op_beq && rs(word) == rt(word) && back_one) return true;  // beq r, r, self
  if (opcode(word) == op_regimm && rs(word) == 0 && rt(word) == regimm_bgez && back_one) {
    return true;  // bgez zero, self
  }
  if (opcode(word) == op_j) {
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

std::optional<checked_arithmetic> decode_checked_arithmetic(uint32_t word) {
  using op = checked_arithmetic::op;
  if (opcode(word) == op_addi) return checked_arithmetic{op::add, rs(word), std::nullopt, immediate(word)};
  if (opcode(word) == op_special && (word & 0x7C0u) == 0) {
    if (funct(word) == 0x20) return checked_arithmetic{op::add, rs(word), rt(word), 0};
    if (funct(word) == 0x22) return checked_arithmetic{op::subtract, rs(word), rt(word), 0};
  }
  return std::nullopt;
}

bool overflows(const checked_arithmetic& a, uint32_t left, uint32_t right) {
  const int64_t l = static_cast<int32_t>(left), r = static_cast<int32_t>(right);
  const int64_t result = a.what == checked_arithmetic::op::add ? l + r : l - r;
  return result < INT32_MIN || result > INT32_MAX;
}

std::optional<trap_instruction> decode_trap(uint32_t word) {
  using c = trap_instruction::condition;
  if (opcode(word) == op_special) {
    switch (funct(word)) {
      case 0x30: return trap_instruction{c::greater_equal, rs(word), rt(word), 0};
      case 0x31: return trap_instruction{c::greater_equal_unsigned, rs(word), rt(word), 0};
      case 0x32: return trap_instruction{c::less, rs(word), rt(word), 0};
      case 0x33: return trap_instruction{c::less_unsigned, rs(word), rt(word), 0};
      case 0x34: return trap_instruction{c::equal, rs(word), rt(word), 0};
      case 0x36: return trap_instruction{c::not_equal, rs(word), rt(word), 0};
      default: return std::nullopt;
    }
  }
  if (opcode(word) == op_regimm) {
    switch (rt(word)) {
      case 0x08: return trap_instruction{c::greater_equal, rs(word), std::nullopt, immediate(word)};
      case 0x09: return trap_instruction{c::greater_equal_unsigned, rs(word), std::nullopt, immediate(word)};
      case 0x0A: return trap_instruction{c::less, rs(word), std::nullopt, immediate(word)};
      case 0x0B: return trap_instruction{c::less_unsigned, rs(word), std::nullopt, immediate(word)};
      case 0x0C: return trap_instruction{c::equal, rs(word), std::nullopt, immediate(word)};
      case 0x0E: return trap_instruction{c::not_equal, rs(word), std::nullopt, immediate(word)};
      default: return std::nullopt;
    }
  }
  return std::nullopt;
}

bool traps(const trap_instruction& t, uint32_t left, uint32_t right) {
  using c = trap_instruction::condition;
  const auto sl = static_cast<int32_t>(left), sr = static_cast<int32_t>(right);
  switch (t.when) {
    case c::equal: return left == right;
    case c::not_equal: return left != right;
    case c::greater_equal: return sl >= sr;
    case c::greater_equal_unsigned: return left >= right;
    case c::less: return sl < sr;
    case c::less_unsigned: return left < right;
  }
  return false;
}

}  // namespace rk50
