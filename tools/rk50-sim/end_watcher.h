// The ends of a run: the hand-off (the loader's jump to the kernel's first byte), a halt (a branch
// to itself), the kernel's own end after the hand-off, and a stop point.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "watcher.h"

namespace rk50 {

class end_watcher final : public watcher {
 public:
  // ENTRY: where the firmware enters the image (its first run there is no hand-off).
  // RUN_KERNEL: the hand-off does not end the run; the kernel's halt does.
  end_watcher(uint32_t entry, std::optional<uint32_t> stop_at, bool run_kernel)
      : entry_(entry), stop_at_(stop_at), run_kernel_(run_kernel) {}

  void attach(machine& board) override;
  void finish(const machine& board, run_result& result) override;

 private:
  void on_kernel_entry(uint32_t pc);
  void on_halt(uint32_t pc);

  machine* board_ = nullptr;
  uint32_t entry_;
  std::optional<uint32_t> stop_at_;
  bool run_kernel_;
  bool entry_seen_ = false;
  bool handed_off_ = false;
  std::array<uint32_t, 32> gpr_at_handoff_{};
  uint32_t status_at_handoff_ = 0;
};

}  // namespace rk50
