#include "fault_watcher.h"

#include "mips_decode.h"
#include "numbers.h"

namespace rk50 {

void fault_watcher::attach(machine& board) {
  board_ = &board;
  board.on_exception([this](uint32_t number) { on_exception(number); });
  board.on_unmapped([this](access_kind kind, uint32_t address, uint32_t size) { on_unmapped(kind, address, size); });
}

void fault_watcher::on_exception(uint32_t number) {
  const mips_exception exception = describe_exception(number);
  const uint32_t pc = faulting_instruction(exception);
  std::string text = exception.cause_code
                         ? "exception " + std::to_string(*exception.cause_code) + " (" + exception.name + ")"
                         : std::string(exception.name) + " (no Cause code; emulator exception " +
                               std::to_string(number) + ")";
  board_->request_end({outcome::fault, pc, text + " at " + vorn::hex(pc), exception.cause_code});
}

void fault_watcher::on_unmapped(access_kind kind, uint32_t address, uint32_t size) {
  const char* what = kind == access_kind::fetch ? "fetch" : kind == access_kind::store ? "store" : "load";
  const uint32_t pc = kind == access_kind::fetch ? address : board_->instruction_of(address, size, kind == access_kind::store);
  board_->request_end({outcome::fault, pc,
                       std::string("unmapped ") + what + " of " + std::to_string(size) + " bytes at " +
                           vorn::hex(address) + " by the instruction at " + vorn::hex(pc),
                       {}});
}

// Registers hold their values from before the faulting instruction: Unicorn restores them for an
// exception raised inside a block, and the instructions before it ran. The first instruction of
// the kind the exception names that would raise it with them is the one.
uint32_t fault_watcher::faulting_instruction(const mips_exception& exception) const {
  const block_span block = board_->current_block();
  const uint32_t words = block.size / 4;
  if (exception.site == fault_site::last_instruction) return words == 0 ? block.address : block.address + 4 * (words - 1);
  if (exception.site == fault_site::block_start || block.address % 4 != 0) return block.address;
  const machine& m = *board_;
  for (uint32_t i = 0; i < words; ++i) {
    const uint32_t pc = block.address + 4 * i;
    const auto word = m.word_at(pc);
    if (!word) break;
    switch (exception.site) {
      case fault_site::load:
      case fault_site::store: {
        const auto access = decode_memory_access(*word);
        if (!access || access->store != (exception.site == fault_site::store)) break;
        const uint32_t address = m.gpr(access->base) + static_cast<uint32_t>(access->offset);
        const bool misaligned = !access->partial_word && address % access->size != 0;
        const bool unmapped_segment = address < vorn::mips::kseg0_base || address >= vorn::mips::kseg2_base;
        if (misaligned || unmapped_segment) return pc;
        break;
      }
      case fault_site::overflow: {
        const auto arithmetic = decode_checked_arithmetic(*word);
        if (!arithmetic) break;
        const uint32_t right = arithmetic->right ? m.gpr(*arithmetic->right) : static_cast<uint32_t>(arithmetic->immediate);
        if (overflows(*arithmetic, m.gpr(arithmetic->left), right)) return pc;
        break;
      }
      case fault_site::trap: {
        const auto trap = decode_trap(*word);
        if (!trap) break;
        const uint32_t right = trap->right ? m.gpr(*trap->right) : static_cast<uint32_t>(trap->immediate);
        if (traps(*trap, m.gpr(trap->left), right)) return pc;
        break;
      }
      case fault_site::last_instruction:
      case fault_site::block_start:
        break;
    }
  }
  return block.address;
}

}  // namespace rk50
