/*
 * Records a fault and requests the end of the run. The text is kept in two parts without the
 * address, so that the board can build the message again once a replay has found the exact
 * instruction.
 */
#include "fault_watcher.h"

#include "mips_exception.h"
#include "numbers.h"

namespace rk50 {

void fault_watcher::attach(machine& board) {
  board_ = &board;
  board.on_exception([this](uint32_t number) { on_exception(number); });
  board.on_unmapped([this](access_kind kind, uint32_t address, uint32_t size) { on_unmapped(kind, address, size); });
}

std::string fault_watcher::message(uint32_t pc) const { return what_ + where_ + vorn::hex(pc); }

void fault_watcher::on_exception(uint32_t number) {
  // A run already ending keeps its first reason.
  if (board_->ending()) return;
  const mips_exception exception = describe_exception(number);
  what_ = exception.cause_code
              ? "exception " + std::to_string(*exception.cause_code) + " (" + exception.name + ")"
              : std::string(exception.name) + " (no Cause code; emulator exception " + std::to_string(number) + ")";
  where_ = " at ";
  const block_span block = board_->current_block();
  uint32_t pc = block.address;
  // A block at 0x80001000 of 16 bytes gives 0x8000100c, its last word. Otherwise the block's start
  // stands in until the replay.
  if (exception.when_translated && block.size >= 4) {
    pc = block.address + block.size - 4;
  } else {
    replay_block_ = board_->block_serial();
  }
  board_->request_end({outcome::fault, pc, message(pc), exception.cause_code});
}

void fault_watcher::on_unmapped(access_kind kind, uint32_t address, uint32_t size) {
  if (board_->ending()) return;
  const char* what = kind == access_kind::fetch ? "fetch" : kind == access_kind::store ? "store" : "load";
  what_ = std::string("unmapped ") + what + " of " + std::to_string(size) + " bytes at " + vorn::hex(address);
  where_ = " by the instruction at ";
  // For a fetch the address is itself the program counter, so no replay is needed; a load or store
  // has just its block.
  uint32_t pc = address;
  if (kind != access_kind::fetch) {
    pc = board_->current_block().address;
    replay_block_ = board_->block_serial();
  }
  board_->request_end({outcome::fault, pc, message(pc), {}});
}

}  // namespace rk50
