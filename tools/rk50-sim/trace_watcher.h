// The loader's CACHE, SYNC, MTC0 and EHB instructions, in the order they run, until the hand-off.
#pragma once

#include <cstdint>
#include <vector>

#include "trace.h"
#include "watcher.h"

namespace rk50 {

class trace_watcher final : public watcher {
 public:
  void attach(machine& board) override;
  const std::vector<trace_event>& events() const { return events_; }

 private:
  void record(uint32_t pc, uint32_t word);

  machine* board_ = nullptr;
  std::vector<trace_event> events_;
};

}  // namespace rk50
