/*
 * Boots one image and gathers what the run left behind. Loading fills RAM and places the segment;
 * the run then sets the entry registers, attaches the watchers, lets the machine go until an end
 * is requested and builds the result. A fault whose instruction is not known yet is run again on a
 * second machine. The trace and write watchers stay in members, so that their findings can be read
 * after the run.
 */
#include "board.h"

#include <cstring>
#include <stdexcept>

#include "end_watcher.h"
#include "fault_watcher.h"
#include "loader_map.h"
#include "trace_watcher.h"
#include "write_policy.h"

namespace rk50 {

namespace {

// The accessors return references, so the empty answers given before a run, or without write
// checking, need objects that outlive the call.
const std::vector<trace_event> no_events;
const std::vector<write_violation> no_violations;

// The ends at which the program itself stopped, so that a character still on the line is its fault.
bool program_ended(outcome how) {
  return how == outcome::handoff || how == outcome::kernel_done || how == outcome::halt;
}

}  // namespace

// The machine is built from config_, which is initialised first, because the parameter has been
// moved from by then.
board::board(board_config config)
    : config_(std::move(config)), machine_(std::make_unique<machine>(config_.uart_delay, config_.console_sink)) {}

board::~board() = default;

void board::load_image(std::span<const uint8_t> elf_file, const std::string& name) {
  image_ = read_loadable_image(elf_file, config_.load_address, name);
  prepare(*machine_);
}

void board::prepare(machine& m) const {
  // The fill comes first, or it would wipe out the segment.
  m.fill_ram(config_.fill);
  m.place(image_->plan.ram_offset, image_->segment.bytes, image_->plan.memory_size);
}

void board::start(machine& m) const { m.set_entry_registers(config_.args, config_.status); }

run_result board::run() {
  if (!image_) throw std::logic_error("board::run before load_image");
  const uint32_t entry = image_->plan.entry;
  start(*machine_);

  // Kept under its own type, because the run asks it afterwards which block to replay.
  const auto faults = std::make_shared<fault_watcher>();
  std::vector<std::shared_ptr<watcher>> watchers{
      faults,
      std::make_shared<end_watcher>(entry, config_.stop_at, config_.run_kernel),
  };
  trace_ = std::make_shared<trace_watcher>();
  watchers.push_back(trace_);
  // A limit alone needs the counter too; it then gets no ranges to count.
  if (config_.count_instructions || config_.max_instructions != 0) {
    watchers.push_back(std::make_shared<instruction_counter>(
        config_.max_instructions, config_.count_instructions ? config_.ranges : std::vector<code_range>{}));
  }
  if (config_.check_writes) {
    writes_ = std::make_shared<write_policy>(
        vorn::derive_memory_map(static_cast<uint32_t>(image_->segment.bytes.size())));
    watchers.push_back(writes_);
  }
  watchers.insert(watchers.end(), config_.watchers.begin(), config_.watchers.end());
  for (const auto& w : watchers) w->attach(*machine_);

  const end_request end = machine_->run(entry);
  if (program_ended(end.how)) machine_->uart().finish();

  run_result result;
  result.how = end.how;
  result.pc = end.pc;
  result.fault = end.fault;
  if (const auto block = faults->block_to_replay()) {
    // The second machine gets the same UART delay, fill, segment and entry registers, but an empty
    // sink, so the console bytes are not sent out twice. If the replay finds no instruction, the
    // provisional pc and message stay.
    machine again(config_.uart_delay, {});
    prepare(again);
    start(again);
    if (const auto pc = again.replay_to_fault(entry, *block)) {
      result.pc = *pc;
      result.fault = faults->message(*pc);
    }
  }
  result.exception_code = end.exception_code;
  result.gpr = machine_->gprs();
  result.status = machine_->status();
  // The watchers finish last, on a result already filled in, and may add to it, as the end watcher
  // does with the hand-off registers.
  for (const auto& w : watchers) w->finish(*machine_, result);
  return result;
}

const std::vector<trace_event>& board::trace() const { return trace_ ? trace_->events() : no_events; }

const std::vector<write_violation>& board::write_violations() const {
  return writes_ ? writes_->violations() : no_violations;
}

uint64_t board::write_violation_count() const { return writes_ ? writes_->violation_count() : 0; }

std::vector<uint8_t> board::read_memory(uint32_t address, uint32_t length) const {
  return machine_->read_memory(address, length);
}

uint32_t board::read_word(uint32_t address) const {
  const auto bytes = read_memory(address, 4);
  uint32_t word;
  std::memcpy(&word, bytes.data(), 4);
  return word;
}

void board::write_memory(uint32_t address, std::span<const uint8_t> bytes) { machine_->write_memory(address, bytes); }

}  // namespace rk50
