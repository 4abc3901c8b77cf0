/*
 * Picks instructions out of raw code by masks over the 32-bit word. scan_code visits each whole
 * word once and tests it with decode_traced and is_branch_to_self, so data lying among the code
 * can match as well; words are read in the host's byte order.
 */
#include "instruction_scan.h"

#include <cstring>

namespace rk50 {

namespace {

constexpr uint32_t opcode(uint32_t word) { return word >> 26; }
constexpr uint32_t rs(uint32_t word) { return (word >> 21) & 31u; }
constexpr uint32_t rt(uint32_t word) { return (word >> 16) & 31u; }

}  // namespace

std::optional<traced_instruction> decode_traced(uint32_t word) {
  if (opcode(word) == 0x2F) {  // CACHE op, offset(base)
    return traced_instruction{trace_event::kind::cache, rt(word), 0, rs(word),
                              static_cast<int16_t>(word & 0xFFFFu)};
  }
  if ((word & 0xFFFFF83Fu) == 0x0000000Fu) {  // SYNC stype
    return traced_instruction{trace_event::kind::sync, (word >> 6) & 31u, 0, 0, 0};
  }
  // The mask leaves rt, rd and sel free: 0x40806000 decodes as register 12, select 0, source
  // register 0.
  if ((word & 0xFFE007F8u) == 0x40800000u) {  // MTC0 rt, rd, sel
    return traced_instruction{trace_event::kind::mtc0, (word >> 11) & 31u, word & 7u, rt(word), 0};
  }
  return std::nullopt;
}

bool is_branch_to_self(uint32_t word, uint32_t address) {
  // Branch offsets count words from the delay slot at address + 4, so -1 leads back to the branch.
  const bool back_one = (word & 0xFFFFu) == 0xFFFFu;
  if (opcode(word) == 0x04 && rs(word) == rt(word) && back_one) return true;  // beq r, r, self
  if (word == 0x0401FFFFu) return true;                                       // bgez zero, self
  if (opcode(word) == 0x02) {                                                 // j self
    // A jump keeps the top four bits of the delay slot's address: 0x08000400 at 0x80001000 targets
    // 0x80001000.
    const uint32_t target = ((address + 4) & 0xF0000000u) | ((word & 0x03FFFFFFu) << 2);
    return target == address;
  }
  return false;
}

code_marks scan_code(std::span<const uint8_t> code, uint32_t address) {
  code_marks marks;
  for (size_t at = 0; at + 4 <= code.size(); at += 4) {
    uint32_t word;
    std::memcpy(&word, code.data() + at, 4);
    const uint32_t here = address + static_cast<uint32_t>(at);
    if (decode_traced(word)) marks.traced.push_back(here);
    if (is_branch_to_self(word, here)) marks.halts.push_back(here);
  }
  return marks;
}

}  // namespace rk50
