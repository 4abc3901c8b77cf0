// The emulated RK-50: the machine (CPU, RAM, UART, the boot firmware's load and entry) with the
// watchers the configuration asks for. One board object boots one image once: construct it, load
// an image, run it, then read the console, the trace, memory and registers.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "firmware_load.h"
#include "instruction_counter.h"
#include "machine.h"
#include "run_result.h"
#include "trace.h"
#include "uart_model.h"
#include "watcher.h"

namespace rk50 {

// What the firmware leaves in Status: CU0 set, kernel mode, EXL, ERL and IE clear.
inline constexpr uint32_t default_status = vorn::mips::status_cu0;

struct board_config {
  std::array<uint32_t, 4> args{};
  std::optional<uint32_t> load_address;  // default: the segment's own address
  uint32_t status = default_status;
  ram_fill fill;
  uint32_t uart_delay = 2;          // LSR polls for THRE after each byte, and as many more for TEMT
  uint64_t max_instructions = 0;    // 0: no limit; otherwise stops before a block would pass it
  std::optional<uint32_t> stop_at;  // stop before executing this address
  bool run_kernel = false;          // after the hand-off, run the kernel to its own halt
  bool check_writes = false;
  bool count_instructions = false;
  std::vector<code_range> ranges;   // counted separately when counting instructions
  std::function<void(char)> console_sink;  // sees each byte as it leaves the UART
  // Watched as well, after the board's own watchers; read them after the run.
  std::vector<std::shared_ptr<watcher>> watchers;
};

class trace_watcher;
class write_policy;

class board {
 public:
  explicit board(board_config config);
  ~board();
  board(const board&) = delete;
  board& operator=(const board&) = delete;

  // Checks the ELF file and places its segment; throws image_error, or load_address_error for the
  // configuration's load address. Fills RAM first.
  void load_image(std::span<const uint8_t> elf_file, const std::string& name);
  uint32_t load_address() const { return image_ ? image_->plan.address : 0; }

  run_result run();

  // Memory through KSEG0 or KSEG1 addresses; throws std::out_of_range outside RAM.
  std::vector<uint8_t> read_memory(uint32_t address, uint32_t length) const;
  uint32_t read_word(uint32_t address) const;
  void write_memory(uint32_t address, std::span<const uint8_t> bytes);

  const std::string& console() const { return machine_->uart().console(); }
  const std::vector<trace_event>& trace() const;
  const std::vector<uart_violation>& uart_violations() const { return machine_->uart().violations(); }
  const std::vector<write_violation>& write_violations() const;
  uint64_t write_violation_count() const;
  const uart_model& uart() const { return machine_->uart(); }

 private:
  // The firmware's part, on this board's machine or on a fresh one that runs the same again:
  // RAM filled and the segment placed (at load time, so that memory written before the run
  // stays), then the entry's registers.
  void prepare(machine& m) const;
  void start(machine& m) const;

  board_config config_;
  std::unique_ptr<machine> machine_;
  std::optional<loadable_image> image_;
  std::shared_ptr<trace_watcher> trace_;
  std::shared_ptr<write_policy> writes_;
};

}  // namespace rk50
