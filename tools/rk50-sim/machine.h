// The RK-50 as the emulator runs it: the CPU, 256 MiB of RAM at physical 0 seen through KSEG0 and
// KSEG1, the UART page as an MMIO region, the firmware's load and entry, the run, and memory and
// register access. Watchers attach their hooks here; the machine itself keeps only what every run
// needs: the translation block running now (Unicorn's program counter only says where a chain of
// blocks began) and the code finder.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "run_result.h"
#include "uart_model.h"

struct uc_struct;

namespace rk50 {

class code_finder;

struct ram_fill {
  bool random = false;
  uint8_t byte = 0;     // when not random
  uint64_t seed = 0;    // when random
};

// How a watcher (or the emulator) ended the run.
struct end_request {
  outcome how = outcome::fault;
  uint32_t pc = 0;
  std::string fault;
  std::optional<uint32_t> exception_code;
};

struct block_span {
  uint32_t address = 0;
  uint32_t size = 0;  // bytes
};

enum class access_kind : uint8_t { load, store, fetch };

class machine {
 public:
  machine(uint32_t uart_delay, std::function<void(char)> console_sink);
  ~machine();
  machine(const machine&) = delete;
  machine& operator=(const machine&) = delete;

  // The firmware: RAM filled, the segment's bytes placed at a physical address and zeros behind
  // them up to MEMORY_SIZE, the argument registers and Status set.
  void fill_ram(const ram_fill& fill);
  void place(uint32_t physical, std::span<const uint8_t> bytes, uint32_t memory_size);
  void set_entry_registers(const std::array<uint32_t, 4>& args, uint32_t status);

  // Runs from BEGIN until a watcher or the emulator ends the run.
  end_request run(uint32_t begin);
  // On a fresh machine set up as an earlier one was, which faulted inside its block number SERIAL
  // (the runs are deterministic): runs from BEGIN to the start of that block, then one
  // instruction at a time; the address of the one that faults, or none if this run went otherwise.
  std::optional<uint32_t> replay_to_fault(uint32_t begin, uint64_t serial);
  // The first request ends the run; later ones are ignored.
  void request_end(end_request request);
  bool ending() const { return end_.has_value(); }

  // Memory through KSEG0 or KSEG1 addresses; read_memory and write_memory throw
  // std::out_of_range outside RAM.
  std::optional<uint32_t> word_at(uint32_t address) const;
  std::vector<uint8_t> read_memory(uint32_t address, uint32_t length) const;
  void write_memory(uint32_t address, std::span<const uint8_t> bytes);

  uint32_t gpr(uint32_t number) const;
  std::array<uint32_t, 32> gprs() const;
  uint32_t status() const;

  // The translation block running now, and the instruction in it that makes an access: a load
  // or store of SIZE bytes at a virtual ADDRESS, or at a PHYSICAL one (the UART's MMIO region
  // sees no more), with the virtual address it used. The block's start when none matches.
  block_span current_block() const { return block_; }
  uint64_t block_serial() const { return block_serial_; }  // blocks run so far, this one included
  uint32_t instruction_of(uint32_t address, uint32_t size, bool store);
  struct located_access {
    uint32_t pc;
    uint32_t address;
  };
  located_access locate_physical(uint32_t physical, uint32_t size, bool store);

  // The loader runs until the hand-off; the watchers of the loader stop looking then.
  bool in_loader() const { return in_loader_; }
  void leave_loader() { in_loader_ = false; }

  uart_model& uart() { return uart_; }
  const uart_model& uart() const { return uart_; }

  // Hooks. Every callback runs before the instruction it is about, except those of stores (before
  // the store's bytes land) and of exceptions and unmapped accesses (the run then ends).
  void on_code(uint32_t address, std::function<void(uint32_t pc)> call);
  void on_instruction(bool (*matches)(uint32_t word, uint32_t address),
                      std::function<void(uint32_t pc, uint32_t word)> call);
  // Stores at virtual addresses in [begin, end]. Unicorn then takes every access of the run
  // through its slow path.
  void on_store(uint32_t begin, uint32_t end, std::function<void(uint32_t address, uint32_t size)> call);
  void on_exception(std::function<void(uint32_t number)> call);
  void on_unmapped(std::function<void(access_kind kind, uint32_t address, uint32_t size)> call);
  // Every block as it starts to run: the hot path, so a member function without std::function,
  // called from the machine's own block hook rather than through a hook of its own (each hook
  // Unicorn calls costs about as much as the block's instructions).
  template <class T, void (T::*method)(uint32_t address, uint32_t size)>
  void on_block(T& target) {
    block_calls_.push_back({&block_thunk<T, method>, &target});
  }

 private:
  template <class T, void (T::*method)(uint32_t, uint32_t)>
  static void block_thunk(void* user, uint32_t address, uint32_t size) {
    (static_cast<T*>(user)->*method)(address, size);
  }
  struct block_call {
    void (*call)(void* user, uint32_t address, uint32_t size);
    void* user;
  };
  void add_hook(int type, void* callback, void* user, uint64_t begin, uint64_t end);
  void drop_translations(uint32_t address);  // of the page that holds ADDRESS

  template <class Matches>
  std::optional<std::pair<uint32_t, uint32_t>> find_access(bool store, Matches matches);

  struct callbacks;  // Unicorn's side of the hooks
  friend struct callbacks;

  uart_model uart_;
  uint8_t* ram_ = nullptr;
  uc_struct* engine_ = nullptr;
  std::unique_ptr<code_finder> finder_;

  block_span block_;
  uint64_t block_serial_ = 0;  // counts blocks run, so that two accesses of one block are told apart
  uint64_t stop_before_block_ = 0;  // replay: end the run as this block starts
  bool replay_faulted_ = false;
  struct last_located {
    uint64_t serial = UINT64_MAX;
    uint32_t index = 0;
  } located_;

  bool in_loader_ = true;
  std::optional<end_request> end_;
  std::vector<uint32_t> retranslate_;  // pages whose translations to drop before resuming

  // Callbacks behind Unicorn's hooks, kept at stable addresses.
  std::deque<std::function<void(uint32_t)>> code_calls_;
  std::deque<std::function<void(uint32_t, uint32_t)>> store_calls_;
  std::deque<std::function<void(uint32_t)>> exception_calls_;
  std::deque<std::function<void(access_kind, uint32_t, uint32_t)>> unmapped_calls_;
  std::vector<block_call> block_calls_;
};

}  // namespace rk50
