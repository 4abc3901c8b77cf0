/*
 * Runs a MIPS program on Unicorn with RAM and a UART, and reports why the run ended. Unicorn calls
 * the static functions in callbacks, which keep the current block up to date and pass events on to
 * the registered observers. An observer can call request_end, which stores the first reason in
 * end_ and stops the engine; run then returns it. A stop with no reason but with pages in
 * retranslate_ only drops their translations and resumes. fill_ram has to come before place, since
 * it can overwrite all of RAM.
 */
#include "machine.h"

#include <sys/mman.h>
#include <unicorn/unicorn.h>

#include <cstring>
#include <random>
#include <stdexcept>

#include "code_finder.h"
#include "mips_decode.h"
#include "numbers.h"
#include "ram_address.h"

namespace rk50 {

namespace {

void check(uc_err err, const char* what) {
  if (err != UC_ERR_OK) throw std::runtime_error(std::string(what) + ": " + uc_strerror(err));
}

std::string range_text(uint32_t address, uint64_t length) {
  return vorn::hex(address) + " +" + std::to_string(length) + " is not RAM";
}

// A translation block holds at most this many instructions (QEMU's limit).
constexpr uint32_t max_block_words = 512;

}  // namespace

struct machine::callbacks {
  static void block_start(uc_engine*, uint64_t address, uint32_t size, void* user) {
    auto& m = *static_cast<machine*>(user);
    m.block_ = {static_cast<uint32_t>(address), size};
    // The serial counts from 1, so a stop_before_block_ of 0 never matches. It has to rise before
    // the observers run, since find_access compares it to tell one run of a block from the next.
    if (++m.block_serial_ == m.stop_before_block_) {
      m.request_end({outcome::stopped, m.block_.address, {}, {}});
    }
    for (const block_call& observer : m.block_calls_) observer.call(observer.user, m.block_.address, size);
  }
  static bool fetch_translated(uc_engine*, uc_mem_type, uint64_t address, int, int64_t, void* user) {
    return static_cast<machine*>(user)->finder_->on_translate(static_cast<uint32_t>(address));
  }
  // The UART's rules see every access, with its instruction and virtual address, before the
  // device does.
  static uart_model& checked_uart(void* user, uint64_t offset, unsigned size, bool store) {
    auto& m = *static_cast<machine*>(user);
    const auto physical = static_cast<uint32_t>(uart_physical_page + offset);
    const auto access = m.locate_physical(physical, size, store);
    m.uart_.check(access.pc, access.address, size, store);
    return m.uart_;
  }
  static uint64_t uart_load(uc_engine*, uint64_t offset, unsigned size, void* user) {
    return checked_uart(user, offset, size, false).load(static_cast<uint32_t>(offset));
  }
  static void uart_store(uc_engine*, uint64_t offset, unsigned size, uint64_t value, void* user) {
    checked_uart(user, offset, size, true).store(static_cast<uint32_t>(offset), static_cast<uint32_t>(value));
  }
  static void code(uc_engine*, uint64_t address, uint32_t, void* user) {
    (*static_cast<std::function<void(uint32_t)>*>(user))(static_cast<uint32_t>(address));
  }
  static void store(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t, void* user) {
    (*static_cast<std::function<void(uint32_t, uint32_t)>*>(user))(static_cast<uint32_t>(address),
                                                                   static_cast<uint32_t>(size));
  }
  static void exception(uc_engine*, uint32_t number, void* user) {
    (*static_cast<std::function<void(uint32_t)>*>(user))(number);
  }
  static bool unmapped(uc_engine*, uc_mem_type type, uint64_t address, int size, int64_t, void* user) {
    const access_kind kind = type == UC_MEM_FETCH_UNMAPPED   ? access_kind::fetch
                             : type == UC_MEM_WRITE_UNMAPPED ? access_kind::store
                                                             : access_kind::load;
    (*static_cast<std::function<void(access_kind, uint32_t, uint32_t)>*>(user))(
        kind, static_cast<uint32_t>(address), static_cast<uint32_t>(size));
    // False tells Unicorn that the access stays unmapped, so uc_emu_start returns an error.
    return false;
  }
};

machine::machine(uint32_t uart_delay, std::function<void(char)> console_sink)
    : uart_(uart_delay, std::move(console_sink)) {
  // Anonymous pages read as zero until written; fill_ram relies on this and writes nothing for a
  // fill byte of 0.
  void* ram = mmap(nullptr, vorn::ram_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (ram == MAP_FAILED) throw std::runtime_error("cannot allocate " + std::to_string(vorn::ram_size >> 20) + " MiB of RAM");
  ram_ = static_cast<uint8_t*>(ram);
  // A constructor that throws gets no destructor call, so the engine and the RAM are released by
  // hand below.
  try {
    check(uc_open(UC_ARCH_MIPS, static_cast<uc_mode>(UC_MODE_MIPS32 | UC_MODE_LITTLE_ENDIAN), &engine_),
          "cannot start the CPU");
    check(uc_ctl_set_cpu_model(engine_, UC_CPU_MIPS32_24KF), "cannot select the CPU");
    // No execute permission: Unicorn reports each word it translates, and the code finder scans
    // the page it lies in.
    check(uc_mem_map_ptr(engine_, 0, vorn::ram_size, UC_PROT_READ | UC_PROT_WRITE, ram_), "cannot map RAM");
    check(uc_mmio_map(engine_, uart_physical_page, uart_page_size, &callbacks::uart_load, this,
                      &callbacks::uart_store, this),
          "cannot map the UART");
    finder_ = std::make_unique<code_finder>(
        engine_, ram_,
        [this](uint32_t page) {
          // Called in the middle of a translation: the page is only noted and the engine stopped,
          // and run drops the page's translations before it resumes.
          retranslate_.push_back(page);
          uc_emu_stop(engine_);
        },
        [this](uint32_t address) {
          request_end({outcome::fault, address, "instruction fetch at " + vorn::hex(address) + " outside RAM", {}});
        });
    // A begin above the end, here 1 and 0, makes Unicorn call the hook for every address.
    add_hook(UC_HOOK_MEM_FETCH_PROT, reinterpret_cast<void*>(&callbacks::fetch_translated), this, 1, 0);
    add_hook(UC_HOOK_BLOCK, reinterpret_cast<void*>(&callbacks::block_start), this, 1, 0);
  } catch (...) {
    if (engine_ != nullptr) uc_close(engine_);
    munmap(ram_, vorn::ram_size);
    throw;
  }
}

machine::~machine() {
  // The finder was given the engine and the RAM, so it goes before both.
  finder_.reset();
  uc_close(engine_);
  munmap(ram_, vorn::ram_size);
}

void machine::add_hook(int type, void* callback, void* user, uint64_t begin, uint64_t end) {
  uc_hook hook;
  check(uc_hook_add(engine_, &hook, type, callback, user, begin, end), "cannot add a hook");
}

void machine::on_code(uint32_t address, std::function<void(uint32_t pc)> call) {
  // Unicorn keeps a raw pointer to this function object. A deque's push_back leaves existing
  // elements where they are, so earlier hooks stay valid as more are added; a vector could move
  // them.
  code_calls_.push_back(std::move(call));
  add_hook(UC_HOOK_CODE, reinterpret_cast<void*>(&callbacks::code), &code_calls_.back(), address, address);
}

void machine::on_instruction(bool (*matches)(uint32_t, uint32_t), std::function<void(uint32_t, uint32_t)> call) {
  finder_->watch(matches, std::move(call));
}

void machine::on_store(uint32_t begin, uint32_t end, std::function<void(uint32_t, uint32_t)> call) {
  store_calls_.push_back(std::move(call));
  add_hook(UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(&callbacks::store), &store_calls_.back(), begin, end);
}

void machine::on_exception(std::function<void(uint32_t)> call) {
  exception_calls_.push_back(std::move(call));
  add_hook(UC_HOOK_INTR, reinterpret_cast<void*>(&callbacks::exception), &exception_calls_.back(), 1, 0);
}

void machine::on_unmapped(std::function<void(access_kind, uint32_t, uint32_t)> call) {
  unmapped_calls_.push_back(std::move(call));
  add_hook(UC_HOOK_MEM_UNMAPPED, reinterpret_cast<void*>(&callbacks::unmapped), &unmapped_calls_.back(), 1, 0);
}

void machine::fill_ram(const ram_fill& fill) {
  if (fill.random) {
    // The same seed gives the same RAM, which replay_to_fault needs to repeat a run.
    std::mt19937_64 random(fill.seed);
    for (uint32_t at = 0; at < vorn::ram_size; at += 8) {
      const uint64_t word = random();
      std::memcpy(ram_ + at, &word, 8);
    }
  } else if (fill.byte != 0) {
    std::memset(ram_, fill.byte, vorn::ram_size);
  }
}

void machine::place(uint32_t physical, std::span<const uint8_t> bytes, uint32_t memory_size) {
  // Summed in 64 bits, since a 32-bit sum could wrap and pass: 0xFFFFFFF0 + 0x20 would come out as
  // 0x10. The second test keeps the subtraction below from wrapping.
  if (uint64_t{physical} + memory_size > vorn::ram_size || bytes.size() > memory_size) {
    throw std::out_of_range(range_text(physical, memory_size));
  }
  if (!bytes.empty()) std::memcpy(ram_ + physical, bytes.data(), bytes.size());
  // Needed even on a fresh machine, as fill_ram may have left other bytes here.
  std::memset(ram_ + physical + bytes.size(), 0, memory_size - bytes.size());
}

void machine::set_entry_registers(const std::array<uint32_t, 4>& args, uint32_t status) {
  for (int i = 0; i < 4; ++i) {
    uint32_t value = args[static_cast<size_t>(i)];
    uc_reg_write(engine_, UC_MIPS_REG_A0 + i, &value);
  }
  uc_reg_write(engine_, UC_MIPS_REG_CP0_STATUS, &status);
}

void machine::request_end(end_request request) {
  if (end_) return;
  end_ = std::move(request);
  uc_emu_stop(engine_);
}

// Starts the engine again and again until end_ is set. end_ is not cleared on entry, so a machine
// that has ended needs it reset before it can run on, as replay_to_fault does.
end_request machine::run(uint32_t begin) {
  for (;;) {
    retranslate_.clear();
    const uc_err err = uc_emu_start(engine_, begin, 0, 0, 0);
    // Tested before err, since the event that led a callback to request the end can also make
    // Unicorn return an error, and the request says more.
    if (end_) break;
    uint32_t pc = 0;
    uc_reg_read(engine_, UC_MIPS_REG_PC, &pc);
    if (err != UC_ERR_OK) {
      end_ = {outcome::fault, block_.address, std::string("the emulator stopped: ") + uc_strerror(err), {}};
      break;
    }
    if (!retranslate_.empty()) {
      // Stopped before the block that was being translated ran: drop it, and resume there.
      for (const uint32_t page : retranslate_) drop_translations(page);
      begin = pc;
      continue;
    }
    // Unicorn ends a run by itself when execution reaches address 0.
    end_ = {outcome::fault, pc, "execution reached " + vorn::hex(pc), {}};
    break;
  }
  return *end_;
}

void machine::drop_translations(uint32_t address) {
  const uint32_t page = address & ~(page_size - 1);
  uc_ctl_remove_cache(engine_, page, page + page_size);
}

// Finds the instruction in two stages: whole blocks up to the start of block SERIAL, then single
// steps through it. The hooks added here set replay_faulted_ and stop the engine without
// requesting an end. A fault before that block therefore comes back from run as something other
// than outcome::stopped, and gives none.
std::optional<uint32_t> machine::replay_to_fault(uint32_t begin, uint64_t serial) {
  const auto faulted = [this] {
    replay_faulted_ = true;
    uc_emu_stop(engine_);
  };
  on_exception([faulted](uint32_t) { faulted(); });
  on_unmapped([faulted](access_kind, uint32_t, uint32_t) { faulted(); });
  stop_before_block_ = serial;
  const end_request reached = run(begin);
  stop_before_block_ = 0;
  if (reached.how != outcome::stopped || replay_faulted_) return std::nullopt;
  // run left the stop request in end_; once it is cleared, a value found there after a step means
  // that something else ended the run.
  end_.reset();
  // The block's translation runs it whole; translated again one instruction at a time, it stops
  // after each.
  drop_translations(reached.pc);
  // Steps stopped for retranslation are not counted, so they do not use up the bound, which ends
  // the loop if the fault never comes.
  for (uint32_t steps = 0; steps <= max_block_words;) {
    uint32_t pc = 0;
    // Read before the step, so that it names the instruction that faults in it.
    uc_reg_read(engine_, UC_MIPS_REG_PC, &pc);
    retranslate_.clear();
    uc_emu_start(engine_, pc, 0, 0, 1);
    if (replay_faulted_) return pc;
    if (end_) return std::nullopt;
    if (!retranslate_.empty()) {
      drop_translations(pc);
      continue;  // stopped before the instruction ran
    }
    ++steps;
  }
  return std::nullopt;
}

std::optional<uint32_t> machine::word_at(uint32_t address) const {
  const auto offset = ram_offset(address, 4);
  if (!offset) return std::nullopt;
  uint32_t word;
  std::memcpy(&word, ram_ + *offset, 4);
  return word;
}

std::vector<uint8_t> machine::read_memory(uint32_t address, uint32_t length) const {
  const auto offset = ram_offset(address, length);
  if (!offset) throw std::out_of_range(range_text(address, length));
  return {ram_ + *offset, ram_ + *offset + length};
}

void machine::write_memory(uint32_t address, std::span<const uint8_t> bytes) {
  const auto offset = ram_offset(address, bytes.size());
  if (!offset) throw std::out_of_range(range_text(address, bytes.size()));
  if (!bytes.empty()) std::memcpy(ram_ + *offset, bytes.data(), bytes.size());
}

uint32_t machine::gpr(uint32_t number) const {
  uint32_t value = 0;
  uc_reg_read(engine_, UC_MIPS_REG_0 + static_cast<int>(number), &value);
  return value;
}

std::array<uint32_t, 32> machine::gprs() const {
  std::array<uint32_t, 32> values{};
  for (uint32_t i = 0; i < 32; ++i) values[i] = gpr(i);
  return values;
}

uint32_t machine::status() const {
  uint32_t value = 0;
  uc_reg_read(engine_, UC_MIPS_REG_CP0_STATUS, &value);
  return value;
}

// Registers hold what the access uses: Unicorn writes them back before every memory access. Two
// accesses of one run of a block come in program order, so the second search starts behind the
// first one's instruction.
template <class Matches>
std::optional<std::pair<uint32_t, uint32_t>> machine::find_access(bool store, Matches matches) {
  const block_span block = block_;
  const uint32_t words = std::min(block.size / 4, max_block_words);
  // With two equal stores at indexes 3 and 7, the first call finds 3, and the second resumes at 4
  // and finds 7. A new run of the block has another serial and starts at 0.
  const uint32_t resume = located_.serial == block_serial_ ? located_.index + 1 : 0;
  // The pass from 0 serves a repeated question about the same access: after index 3 was found, a
  // search from 4 may find nothing and has to come back to 3. A first pass that began at 0 needs
  // no second.
  for (const uint32_t from : {resume, 0u}) {
    for (uint32_t i = from; i < words; ++i) {
      const uint32_t pc = block.address + 4 * i;
      const auto word = word_at(pc);
      if (!word) break;
      const auto access = decode_memory_access(*word);
      if (!access || access->store != store) continue;
      // The offset is signed and the sum wraps at 32 bits: base 0x80001000 with offset -4 gives
      // 0x80000FFC.
      const uint32_t address = gpr(access->base) + static_cast<uint32_t>(access->offset);
      if (!matches(*access, address)) continue;
      located_ = {block_serial_, i};
      return std::pair{pc, address};
    }
    if (from == 0) break;
  }
  return std::nullopt;
}

uint32_t machine::instruction_of(uint32_t address, uint32_t size, bool store) {
  const auto found = find_access(store, [&](const memory_access& access, uint32_t effective) {
    // LWL, LWR, SWL and SWR can touch fewer bytes than a word, so their size is ignored and only
    // the aligned word compared: a store reported at 0x80001001 matches a SWL whose address is
    // 0x80001003.
    return access.partial_word ? (effective & ~3u) == (address & ~3u)
                               : effective == address && access.size == size;
  });
  return found ? found->first : block_.address;
}

machine::located_access machine::locate_physical(uint32_t physical, uint32_t size, bool store) {
  const auto found = find_access(store, [&](const memory_access& access, uint32_t effective) {
    // The registers hold virtual addresses, and KSEG0 and KSEG1 show the same physical memory:
    // 0x80001000 and 0xA0001000 both stand for 0x1000. An address without a physical counterpart
    // here cannot match.
    const auto target = kseg_physical(effective);
    if (!target) return false;
    return access.partial_word ? (*target & ~3u) == (physical & ~3u) : *target == physical && access.size == size;
  });
  // Not found: the physical address stands for the virtual one, which no rule accepts.
  if (!found) return {block_.address, physical};
  return {found->first, found->second};
}

}  // namespace rk50
