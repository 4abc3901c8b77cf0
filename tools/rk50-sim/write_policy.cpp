/*
 * Checks the loader's stores against two physical ranges, the loader's own memory with its
 * workspace and the place of the kernel, and records those that fall outside. Stores to the UART's
 * page are exempt. The bounds are worked out anew for each store checked, because they depend on
 * variables in the board's memory.
 */
#include "write_policy.h"

#include "machine.h"
#include "ram_address.h"
#include "uart_model.h"

namespace rk50 {

namespace {

constexpr uint64_t physical(uint64_t address) { return address & vorn::mips::kseg_physical_mask; }

}  // namespace

void write_policy::attach(machine& board) {
  board_ = &board;
  board.on_store(1, 0, [this](uint32_t address, uint32_t size) { on_store(address, size); });
}

bool write_policy::allowed(uint32_t physical_begin, uint64_t physical_end) const {
  const auto variable = [&](vorn::variable_slot slot) { return board_->word_at(map_.variable(slot)).value_or(0); };
  const uint32_t lc = variable(vorn::slot_lzma_lc);
  const uint32_t lp = variable(vorn::slot_lzma_lp);
  // Values beyond the limits add no workspace, so the first range then ends at the stack top.
  const uint64_t workspace = lc <= vorn::lzma_lc_max && lp <= vorn::lzma_lp_max ? vorn::lzma_workspace_bytes(lc, lp) : 0;
  const struct {
    uint64_t begin, end;
  } regions[] = {
      {physical(vorn::loader_link_address), physical(map_.stack_top) + workspace},
      {physical(vorn::kernel_load_address), physical(vorn::kernel_load_address) + variable(vorn::slot_kernel_size)},
  };
  for (const auto& region : regions) {
    // One range must hold the whole store: 4 bytes that start 2 before a range's end do not fit
    // it.
    if (physical_begin >= region.begin && physical_end <= region.end) return true;
  }
  return false;
}

void write_policy::on_store(uint32_t address, uint32_t size) {
  if (!board_->in_loader()) return;
  const auto physical_begin = kseg_physical(address);
  if (!physical_begin) return;  // unmapped: a fault
  const uint32_t begin = *physical_begin;
  if (begin >= uart_physical_page && begin < uart_physical_page + uart_page_size) return;
  // Every store is placed, in order, so that one of two stores to the same address in a block is
  // not taken for the other.
  const uint32_t pc = board_->instruction_of(address, size, true);
  if (allowed(begin, uint64_t{begin} + size)) return;
  ++count_;
  // The list stops growing at kept_violations, while the count goes on.
  if (violations_.size() < kept_violations) violations_.push_back({pc, address, size});
}

}  // namespace rk50
