/*
 * Hooks the traced kinds of instruction and appends one event for each that runs while the loader
 * is in control. Events are built from the instruction word and from register values read at that
 * moment, since the registers may change later.
 */
#include "trace_watcher.h"

#include "machine.h"
#include "mips_decode.h"

namespace rk50 {

namespace {

// Joins several lambdas into one visitor; overload resolution picks the one for the decoded kind.
template <class... Ts>
struct overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
overloaded(Ts...) -> overloaded<Ts...>;

}  // namespace

void trace_watcher::attach(machine& board) {
  board_ = &board;
  // The hook holds this watcher's address, so the watcher must stay in place for as long as the
  // hook can fire.
  board.on_instruction(&is_traced, [this](uint32_t pc, uint32_t word) { record(pc, word); });
}

void trace_watcher::record(uint32_t pc, uint32_t word) {
  if (!board_->in_loader()) return;
  const auto decoded = decode_traced(word);
  if (!decoded) return;
  const machine& m = *board_;
  events_.push_back({pc, std::visit(overloaded{
                                        [&](const cache_instruction& c) -> decltype(trace_event::what) {
                                          // Unsigned addition wraps modulo 2^32, so an offset of
                                          // -32 on a base of 0x80000100 gives 0x800000E0.
                                          return cache_op{c.operation, m.gpr(c.base) + static_cast<uint32_t>(c.offset)};
                                        },
                                        [](const sync_instruction& s) -> decltype(trace_event::what) {
                                          return sync_op{s.stype};
                                        },
                                        [&](const mtc0_instruction& w) -> decltype(trace_event::what) {
                                          return cp0_write{w.reg, w.select, m.gpr(w.source)};
                                        },
                                        [](const ehb_instruction&) -> decltype(trace_event::what) {
                                          return hazard_barrier{};
                                        },
                                    },
                                    *decoded)});
}

}  // namespace rk50
