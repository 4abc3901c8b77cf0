#include "board.h"

#include <sys/mman.h>
#include <unicorn/unicorn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

#include "elf_file.h"
#include "instruction_scan.h"
#include "loader_map.h"
#include "tool_error.h"

namespace rk50 {

namespace {

constexpr uint32_t kseg0 = 0x80000000u;
constexpr uint32_t kseg2 = 0xC0000000u;
constexpr uint32_t kseg_offset_mask = 0x1FFFFFFFu;

std::string hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%08llx", static_cast<unsigned long long>(value));
  return text;
}

// RAM offset of a KSEG0/KSEG1 range, if all of it lies in RAM.
std::optional<uint32_t> ram_offset(uint32_t address, uint64_t length) {
  if (address < kseg0 || address >= kseg2) return std::nullopt;
  const uint32_t physical = address & kseg_offset_mask;
  if (physical + length > ram_bytes) return std::nullopt;
  return physical;
}

}  // namespace

const char* outcome_name(outcome value) {
  switch (value) {
    case outcome::handoff: return "handoff";
    case outcome::kernel_done: return "kernel-done";
    case outcome::halt: return "halt";
    case outcome::stopped: return "stopped";
    case outcome::fault: return "fault";
    case outcome::limit: return "limit";
  }
  return "?";
}

// The Unicorn engine and the run's state that its callbacks share.
struct board::engine {
  board& owner;
  uc_engine* uc = nullptr;
  std::vector<uc_hook> hooks;

  bool stop_requested = false;
  bool resume_in_kernel = false;  // stopped at the hand-off to go on with run_kernel
  bool entry_seen = false;
  bool loader_phase = true;       // before the hand-off: trace and write check apply
  outcome how = outcome::fault;
  uint32_t stop_pc = 0;
  std::string fault;
  run_result result;
  std::vector<code_range> ranges;  // sorted by begin
  vorn::memory_map map{};

  explicit engine(board& b) : owner(b) {}
  ~engine() {
    if (uc != nullptr) uc_close(uc);
  }

  uint32_t reg(int id) const {
    uint32_t value = 0;
    uc_reg_read(uc, id, &value);
    return value;
  }

  void snapshot(std::array<uint32_t, 32>& gpr, uint32_t& status) const {
    for (int i = 0; i < 32; ++i) gpr[static_cast<size_t>(i)] = reg(UC_MIPS_REG_0 + i);
    status = reg(UC_MIPS_REG_CP0_STATUS);
  }

  void stop(outcome value, uint32_t pc) {
    if (stop_requested) return;
    stop_requested = true;
    how = value;
    stop_pc = pc;
    uc_emu_stop(uc);
  }

  std::optional<uint32_t> code_word(uint32_t address) const {
    const auto offset = ram_offset(address, 4);
    if (!offset) return std::nullopt;
    uint32_t word;
    std::memcpy(&word, owner.ram_ + *offset, 4);
    return word;
  }

  void add_hook(int type, void* callback, uint64_t begin, uint64_t end) {
    uc_hook hook;
    if (uc_hook_add(uc, &hook, type, callback, this, begin, end) != UC_ERR_OK) {
      throw std::runtime_error("rk50-sim: cannot add a hook at " + hex(begin));
    }
    hooks.push_back(hook);
  }

  void watch_code(const code_marks& marks) {
    for (uint32_t address : marks.traced) {
      add_hook(UC_HOOK_CODE, reinterpret_cast<void*>(&on_traced), address, address);
    }
    for (uint32_t address : marks.halts) {
      add_hook(UC_HOOK_CODE, reinterpret_cast<void*>(&on_halt), address, address);
    }
  }

  // Callbacks. Hooks sit on addresses found by scanning; the kernel later overwrites some of
  // that code, so each callback checks the word it finds there now.
  static void on_traced(uc_engine*, uint64_t address, uint32_t, void* user) {
    auto& self = *static_cast<engine*>(user);
    if (!self.loader_phase) return;
    const auto pc = static_cast<uint32_t>(address);
    const auto word = self.code_word(pc);
    if (!word) return;
    const auto decoded = decode_traced(*word);
    if (!decoded) return;
    trace_event event{decoded->what, pc, decoded->op, decoded->sel, 0};
    if (decoded->what == trace_event::kind::cache) {
      event.value = self.reg(UC_MIPS_REG_0 + static_cast<int>(decoded->base)) +
                    static_cast<uint32_t>(decoded->offset);
    } else if (decoded->what == trace_event::kind::mtc0) {
      event.value = self.reg(UC_MIPS_REG_0 + static_cast<int>(decoded->base));
    }
    self.owner.trace_.push_back(event);
  }

  static void on_halt(uc_engine*, uint64_t address, uint32_t, void* user) {
    auto& self = *static_cast<engine*>(user);
    const auto pc = static_cast<uint32_t>(address);
    const auto word = self.code_word(pc);
    if (!word || !is_branch_to_self(*word, pc)) return;
    const bool in_kernel = pc >= kernel_entry_address && pc < kernel_region_end;
    const bool kernel_done =
        !self.loader_phase || (self.owner.config_.run_kernel && in_kernel);
    self.stop(kernel_done ? outcome::kernel_done : outcome::halt, pc);
  }

  static void on_kernel_entry(uc_engine*, uint64_t address, uint32_t, void* user) {
    auto& self = *static_cast<engine*>(user);
    if (!self.loader_phase) return;
    if (address == self.owner.entry_ && !self.entry_seen) {
      self.entry_seen = true;  // the firmware's entry into an image loaded here
      return;
    }
    self.result.handed_off = true;
    self.snapshot(self.result.gpr_at_handoff, self.result.status_at_handoff);
    self.loader_phase = false;
    if (self.owner.config_.run_kernel) self.resume_in_kernel = true;
    self.stop(outcome::handoff, static_cast<uint32_t>(address));
  }

  static void on_stop_at(uc_engine*, uint64_t address, uint32_t, void* user) {
    static_cast<engine*>(user)->stop(outcome::stopped, static_cast<uint32_t>(address));
  }

  static void on_block(uc_engine*, uint64_t address, uint32_t size, void* user) {
    auto& self = *static_cast<engine*>(user);
    const uint64_t count = size / 4;
    const uint64_t limit = self.owner.config_.max_instructions;
    if (limit != 0 && self.result.instructions + count > limit) {
      self.stop(outcome::limit, static_cast<uint32_t>(address));
      return;
    }
    self.result.instructions += count;
    if (self.ranges.empty()) return;
    const auto pc = static_cast<uint32_t>(address);
    auto it = std::upper_bound(self.ranges.begin(), self.ranges.end(), pc,
                               [](uint32_t value, const code_range& r) { return value < r.begin; });
    if (it == self.ranges.begin()) return;
    --it;
    if (pc < it->end) self.result.instructions_by_range[it->name] += count;
  }

  static void on_exception(uc_engine*, uint32_t number, void* user) {
    auto& self = *static_cast<engine*>(user);
    const uint32_t pc = self.reg(UC_MIPS_REG_PC);
    self.fault = "exception " + std::to_string(number) + " at " + hex(pc);
    self.stop(outcome::fault, pc);
  }

  static bool on_unmapped(uc_engine*, uc_mem_type type, uint64_t address, int size, int64_t,
                          void* user) {
    auto& self = *static_cast<engine*>(user);
    const uint32_t pc = self.reg(UC_MIPS_REG_PC);
    const char* what = type == UC_MEM_FETCH_UNMAPPED   ? "fetch"
                       : type == UC_MEM_WRITE_UNMAPPED ? "store"
                                                       : "load";
    self.fault = std::string("unmapped ") + what + " of " + std::to_string(size) + " bytes at " +
                 hex(address) + ", pc " + hex(pc);
    self.how = outcome::fault;
    self.stop_pc = pc;
    return false;
  }

  static void on_uart_access(uc_engine*, uc_mem_type type, uint64_t address, int size, int64_t,
                             void* user) {
    auto& self = *static_cast<engine*>(user);
    self.owner.uart_->check(self.reg(UC_MIPS_REG_PC), static_cast<uint32_t>(address),
                            static_cast<uint32_t>(size), type == UC_MEM_WRITE);
  }

  static uint64_t on_uart_load(uc_engine*, uint64_t offset, unsigned, void* user) {
    return static_cast<engine*>(user)->owner.uart_->load(static_cast<uint32_t>(offset));
  }

  static void on_uart_store(uc_engine*, uint64_t offset, unsigned, uint64_t value, void* user) {
    static_cast<engine*>(user)->owner.uart_->store(static_cast<uint32_t>(offset),
                                                   static_cast<uint32_t>(value));
  }

  // The regions the loader may write, as physical ranges.
  bool write_allowed(uint32_t physical_begin, uint64_t physical_end) const {
    const auto physical = [](uint64_t address) { return address & kseg_offset_mask; };
    const uint32_t lc = owner.variable(2);
    const uint32_t lp = owner.variable(3);
    const uint64_t workspace = lc <= 8 && lp <= 4 ? vorn::lzma_workspace_bytes(lc, lp) : 0;
    const uint64_t kernel_end = physical(kernel_entry_address) + owner.variable(6);
    const struct {
      uint64_t begin, end;
    } regions[] = {
        {physical(vorn::loader_link_address), physical(map.stack_top) + workspace},
        {physical(kernel_entry_address), kernel_end},
    };
    for (const auto& region : regions) {
      if (physical_begin >= region.begin && physical_end <= region.end) return true;
    }
    return false;
  }

  static void on_store(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t, void* user) {
    auto& self = *static_cast<engine*>(user);
    if (!self.loader_phase) return;
    const auto virtual_address = static_cast<uint32_t>(address);
    if (virtual_address < kseg0 || virtual_address >= kseg2) return;  // unmapped: a fault
    const uint32_t physical = virtual_address & kseg_offset_mask;
    if (physical >= uart_physical_page && physical < uart_physical_page + uart_page_size) return;
    if (self.write_allowed(physical, uint64_t{physical} + static_cast<uint32_t>(size))) return;
    ++self.owner.write_violation_count_;
    if (self.owner.write_violations_.size() < 1000) {
      self.owner.write_violations_.push_back(
          {self.reg(UC_MIPS_REG_PC), virtual_address, static_cast<uint32_t>(size)});
    }
  }
};

board::board(board_config config) : config_(std::move(config)) {
  uart_ = std::make_unique<uart_model>(config_.uart_delay, config_.console_sink);
  engine_ = std::make_unique<engine>(*this);
  void* ram = mmap(nullptr, ram_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (ram == MAP_FAILED) throw std::runtime_error("rk50-sim: cannot allocate 256 MiB of RAM");
  ram_ = static_cast<uint8_t*>(ram);

  auto& e = *engine_;
  const auto check = [](uc_err err, const char* what) {
    if (err != UC_ERR_OK) {
      throw std::runtime_error(std::string("rk50-sim: ") + what + ": " + uc_strerror(err));
    }
  };
  check(uc_open(UC_ARCH_MIPS, static_cast<uc_mode>(UC_MODE_MIPS32 | UC_MODE_LITTLE_ENDIAN), &e.uc),
        "cannot start the CPU");
  check(uc_ctl_set_cpu_model(e.uc, UC_CPU_MIPS32_24KF), "cannot select the CPU");
  check(uc_mem_map_ptr(e.uc, 0, ram_bytes, UC_PROT_ALL, ram_), "cannot map RAM");
  check(uc_mmio_map(e.uc, uart_physical_page, uart_page_size, &engine::on_uart_load, &e,
                    &engine::on_uart_store, &e),
        "cannot map the UART");
  const int uart_access = UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE;
  e.add_hook(uart_access, reinterpret_cast<void*>(&engine::on_uart_access), 0xA0000000u | uart_physical_page,
             (0xA0000000u | uart_physical_page) + uart_page_size - 1);
  e.add_hook(uart_access, reinterpret_cast<void*>(&engine::on_uart_access), kseg0 | uart_physical_page,
             (kseg0 | uart_physical_page) + uart_page_size - 1);
  e.add_hook(UC_HOOK_INTR, reinterpret_cast<void*>(&engine::on_exception), 1, 0);
  e.add_hook(UC_HOOK_MEM_UNMAPPED, reinterpret_cast<void*>(&engine::on_unmapped), 1, 0);
}

board::~board() {
  engine_.reset();
  if (ram_ != nullptr) munmap(ram_, ram_bytes);
}

const std::string& board::console() const { return uart_->console(); }
const std::vector<uart_violation>& board::uart_violations() const { return uart_->violations(); }

uint32_t board::variable(uint32_t index) const {
  const auto offset = ram_offset(engine_->map.bss_start + 4 * index, 4);
  if (!offset) return 0;
  uint32_t value;
  std::memcpy(&value, ram_ + *offset, 4);
  return value;
}

void board::load_image(std::span<const uint8_t> elf_file, const std::string& name) {
  vorn::elf_segment segment;
  try {
    segment = vorn::read_single_load_segment(elf_file, name);
  } catch (const vorn::tool_error& error) {
    throw image_error(error.what());
  }
  const uint32_t address = config_.load_address.value_or(segment.vaddr);
  if (address % 4 != 0) throw image_error(name + ": load address " + hex(address) + " is not word-aligned");
  if (!ram_offset(address, segment.memsz)) {
    throw image_error(name + ": segment of " + std::to_string(segment.memsz) + " bytes at " +
                      hex(address) + " lies outside RAM (256 MiB at 0x80000000)");
  }
  if (segment.entry < segment.vaddr || segment.entry - segment.vaddr >= std::max(segment.memsz, 1u)) {
    throw image_error(name + ": entry point " + hex(segment.entry) + " lies outside its segment");
  }

  if (config_.fill.random) {
    std::mt19937_64 random(config_.fill.seed);
    for (uint32_t at = 0; at < ram_bytes; at += 8) {
      const uint64_t word = random();
      std::memcpy(ram_ + at, &word, 8);
    }
  } else if (config_.fill.byte != 0) {
    std::memset(ram_, config_.fill.byte, ram_bytes);
  }
  const uint32_t offset = *ram_offset(address, segment.memsz);
  std::memcpy(ram_ + offset, segment.bytes.data(), segment.bytes.size());
  std::memset(ram_ + offset + segment.bytes.size(), 0, segment.memsz - segment.bytes.size());

  load_address_ = address;
  link_address_ = segment.vaddr;
  entry_ = address + (segment.entry - segment.vaddr);
  segment_size_ = static_cast<uint32_t>(segment.bytes.size());
  engine_->map = vorn::derive_memory_map(segment_size_);

  // The code runs where it was loaded and, once start-up has moved it, at the loader's link
  // address.
  const auto code = std::span<const uint8_t>(segment.bytes).first(
      std::min<size_t>(segment.bytes.size(), config_.code_size.value_or(UINT32_MAX)));
  engine_->watch_code(scan_code(code, address));
  if (address != vorn::loader_link_address && ram_offset(vorn::loader_link_address, code.size())) {
    engine_->watch_code(scan_code(code, vorn::loader_link_address));
  }
}

std::vector<uint8_t> board::read_memory(uint32_t address, uint32_t length) const {
  const auto offset = ram_offset(address, length);
  if (!offset) throw std::out_of_range("rk50-sim: " + hex(address) + " +" + std::to_string(length) + " is not RAM");
  return {ram_ + *offset, ram_ + *offset + length};
}

uint32_t board::read_word(uint32_t address) const {
  const auto bytes = read_memory(address, 4);
  uint32_t word;
  std::memcpy(&word, bytes.data(), 4);
  return word;
}

void board::write_memory(uint32_t address, std::span<const uint8_t> bytes) {
  const auto offset = ram_offset(address, bytes.size());
  if (!offset) throw std::out_of_range("rk50-sim: " + hex(address) + " +" + std::to_string(bytes.size()) + " is not RAM");
  std::memcpy(ram_ + *offset, bytes.data(), bytes.size());
}

run_result board::run() {
  auto& e = *engine_;
  for (int i = 0; i < 4; ++i) {
    uint32_t value = config_.args[static_cast<size_t>(i)];
    uc_reg_write(e.uc, UC_MIPS_REG_A0 + i, &value);
  }
  uint32_t status = config_.status;
  uc_reg_write(e.uc, UC_MIPS_REG_CP0_STATUS, &status);

  e.add_hook(UC_HOOK_CODE, reinterpret_cast<void*>(&engine::on_kernel_entry), kernel_entry_address,
             kernel_entry_address);
  if (config_.stop_at) {
    e.add_hook(UC_HOOK_CODE, reinterpret_cast<void*>(&engine::on_stop_at), *config_.stop_at, *config_.stop_at);
  }
  if (config_.count_instructions || config_.max_instructions != 0) {
    e.ranges = config_.ranges;
    std::sort(e.ranges.begin(), e.ranges.end(),
              [](const code_range& a, const code_range& b) { return a.begin < b.begin; });
    e.add_hook(UC_HOOK_BLOCK, reinterpret_cast<void*>(&engine::on_block), 1, 0);
  }
  if (config_.check_writes) {
    e.add_hook(UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(&engine::on_store), 1, 0);
  }

  uint32_t begin = entry_;
  for (;;) {
    e.stop_requested = false;
    const uc_err err = uc_emu_start(e.uc, begin, 0, 0, 0);
    if (err != UC_ERR_OK && e.fault.empty()) {
      e.fault = std::string(uc_strerror(err)) + " at " + hex(e.reg(UC_MIPS_REG_PC));
      e.stop_pc = e.reg(UC_MIPS_REG_PC);
    }
    if (!e.fault.empty()) {
      e.how = outcome::fault;
      break;
    }
    if (!e.stop_requested) {  // ran off to address 0
      e.how = outcome::fault;
      e.stop_pc = e.reg(UC_MIPS_REG_PC);
      e.fault = "execution reached " + hex(e.stop_pc);
      break;
    }
    if (!e.resume_in_kernel) break;
    // Into the kernel: watch its own endless loop, and drop code translated before it was there.
    e.resume_in_kernel = false;
    const uint32_t kernel_bytes = kernel_region_end - kernel_entry_address;
    const auto kernel = read_memory(kernel_entry_address, kernel_bytes);
    code_marks marks = scan_code(kernel, kernel_entry_address);
    marks.traced.clear();
    e.watch_code(marks);
    uc_ctl_remove_cache(e.uc, kernel_entry_address, kernel_region_end);
    begin = kernel_entry_address;
  }

  e.result.how = e.how;
  e.result.pc = e.stop_pc;
  e.result.fault = e.fault;
  e.snapshot(e.result.gpr, e.result.status);
  return e.result;
}

}  // namespace rk50
