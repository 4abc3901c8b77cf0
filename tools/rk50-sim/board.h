// The emulated RK-50: CPU, 256 MiB of RAM, the UART, and the boot firmware's load and entry.
// One board object boots one image once: construct it, load an image, run it, then read the
// console, the trace, memory and registers.
#pragma once

#include <array>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "trace.h"
#include "uart_model.h"

namespace rk50 {

inline constexpr uint32_t ram_bytes = 256u << 20;
inline constexpr uint32_t firmware_load_address = 0x80001000u;
inline constexpr uint32_t kernel_entry_address = 0x80001000u;
inline constexpr uint32_t kernel_region_end = 0x82000000u;
// What the firmware leaves in Status: CU0 set, kernel mode, EXL, ERL and IE clear.
inline constexpr uint32_t default_status = 0x10000000u;

struct ram_fill {
  bool random = false;
  uint8_t byte = 0;     // when not random
  uint64_t seed = 0;    // when random
};

// A function of the running code, for instruction counts by name.
struct code_range {
  std::string name;
  uint32_t begin;
  uint32_t end;  // exclusive
};

struct board_config {
  std::array<uint32_t, 4> args{};
  std::optional<uint32_t> load_address;  // default: the segment's own address
  uint32_t status = default_status;
  ram_fill fill;
  uint32_t uart_delay = 2;          // LSR polls that read busy after each byte
  uint64_t max_instructions = 0;    // 0: no limit; otherwise stops before a block would pass it
  std::optional<uint32_t> stop_at;  // stop before executing this address
  bool run_kernel = false;          // after the hand-off, run the kernel to its own halt
  bool check_writes = false;
  bool count_instructions = false;
  std::vector<code_range> ranges;   // counted separately when counting instructions
  // Bytes at the start of the segment that hold code, when known (a boot image's code ends where
  // its stream begins). Only these are scanned for the instructions the trace records, since the
  // compressed data behind them is full of words that look like CACHE instructions.
  std::optional<uint32_t> code_size;
  std::function<void(char)> console_sink;  // sees each byte as it leaves the UART
};

enum class outcome { handoff, kernel_done, halt, stopped, fault, limit };
const char* outcome_name(outcome value);

struct run_result {
  outcome how = outcome::fault;
  uint32_t pc = 0;
  std::string fault;                      // what went wrong, for outcome::fault
  std::array<uint32_t, 32> gpr{};         // at the end of the run
  uint32_t status = 0;
  bool handed_off = false;                // the hand-off happened (also with run_kernel)
  std::array<uint32_t, 32> gpr_at_handoff{};
  uint32_t status_at_handoff = 0;
  uint64_t instructions = 0;              // when counting
  std::map<std::string, uint64_t> instructions_by_range;
};

// A store outside what the memory map lets the loader write.
struct write_violation {
  uint32_t pc;
  uint32_t address;
  uint32_t size;
};

// Thrown for an image the firmware cannot load (the command line's exit status 65).
struct image_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class board {
 public:
  explicit board(board_config config);
  ~board();
  board(const board&) = delete;
  board& operator=(const board&) = delete;

  // Checks the ELF file and places its segment; throws image_error. Fills RAM first.
  void load_image(std::span<const uint8_t> elf_file, const std::string& name);
  uint32_t entry() const { return entry_; }
  uint32_t load_address() const { return load_address_; }
  uint32_t segment_size() const { return segment_size_; }

  run_result run();

  // Memory through KSEG0 or KSEG1 addresses; throws std::out_of_range outside RAM.
  std::vector<uint8_t> read_memory(uint32_t address, uint32_t length) const;
  uint32_t read_word(uint32_t address) const;
  void write_memory(uint32_t address, std::span<const uint8_t> bytes);

  const std::string& console() const;
  const std::vector<trace_event>& trace() const { return trace_; }
  const std::vector<uart_violation>& uart_violations() const;
  const std::vector<write_violation>& write_violations() const { return write_violations_; }
  uint64_t write_violation_count() const { return write_violation_count_; }
  const uart_model& uart() const { return *uart_; }

 private:
  struct engine;
  friend struct engine;

  uint32_t variable(uint32_t index) const;

  board_config config_;
  std::unique_ptr<engine> engine_;
  std::unique_ptr<uart_model> uart_;
  uint8_t* ram_ = nullptr;
  uint32_t entry_ = 0;
  uint32_t load_address_ = 0;
  uint32_t link_address_ = 0;
  uint32_t segment_size_ = 0;
  std::vector<trace_event> trace_;
  std::vector<write_violation> write_violations_;
  uint64_t write_violation_count_ = 0;
};

}  // namespace rk50
