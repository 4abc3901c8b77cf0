/*
 * Turns the places where a run can end into end requests. The hand-off takes the machine out of
 * its loader state, and a later halt reads that state to tell the kernel's end from the loader's.
 */
#include "end_watcher.h"

#include "machine.h"
#include "memory_map.h"
#include "mips_decode.h"

namespace rk50 {

void end_watcher::attach(machine& board) {
  board_ = &board;
  board.on_code(vorn::kernel_load_address, [this](uint32_t pc) { on_kernel_entry(pc); });
  board.on_instruction(&is_branch_to_self, [this](uint32_t pc, uint32_t) { on_halt(pc); });
  if (stop_at_) {
    board.on_code(*stop_at_, [this](uint32_t pc) { board_->request_end({outcome::stopped, pc, {}, {}}); });
  }
}

void end_watcher::on_kernel_entry(uint32_t pc) {
  // Once handed off, later passes through this address are ordinary kernel code.
  if (!board_->in_loader()) return;
  if (pc == entry_ && !entry_seen_) {
    entry_seen_ = true;  // the firmware's entry into an image loaded here
    return;
  }
  handed_off_ = true;
  // Taken before the kernel's first instruction, because a kernel that runs on overwrites them.
  gpr_at_handoff_ = board_->gprs();
  status_at_handoff_ = board_->status();
  board_->leave_loader();
  if (!run_kernel_) board_->request_end({outcome::handoff, pc, {}, {}});
}

void end_watcher::on_halt(uint32_t pc) {
  const bool in_kernel = pc >= vorn::kernel_load_address && pc < vorn::loader_link_address;
  // A kernel booted directly has no hand-off, so the loader state persists and its address range
  // decides.
  const bool kernel_done = !board_->in_loader() || (run_kernel_ && in_kernel);
  board_->request_end({kernel_done ? outcome::kernel_done : outcome::halt, pc, {}, {}});
}

void end_watcher::finish(const machine&, run_result& result) {
  result.handed_off = handed_off_;
  result.gpr_at_handoff = gpr_at_handoff_;
  result.status_at_handoff = status_at_handoff_;
}

}  // namespace rk50
