// board-profile IMAGE LOADER_ELF [--blocks]
// Boots IMAGE on the emulated board up to the hand-off and prints, for each routine of the linked
// loader (its FUNC symbols), the instructions it executed and how many of them were loads and
// stores, then the totals of the run.
//
// The machine reports every block it runs with its address and size: counting the runs of each
// block gives its instructions, and the block's words in the linked loader its loads and stores.
//
// Output, one routine a line: "instructions loads stores name", then "total instructions N" and
// "total in the loader's code instructions loads stores", and "code BYTES": the loader's code
// from startup to the end of its last routine. --blocks adds, first, one line for every block
// that ran: "block ADDRESS LENGTH RUNS" in hexadecimal and decimal, for tuning against a listing.
#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "board.h"
#include "elf_file.h"
#include "file_io.h"
#include "machine.h"
#include "memory_map.h"
#include "mips_decode.h"
#include "numbers.h"

namespace {

constexpr uint32_t link_address = vorn::loader_link_address;

// Runs of each block, by address and size: a block at one address may be translated again at
// another size.
class block_runs final : public rk50::watcher {
 public:
  void attach(rk50::machine& board) override { board.on_block<block_runs, &block_runs::on_block>(*this); }
  void on_block(uint32_t address, uint32_t size) {
    // The hot path: a hash look-up only when the block's direct-mapped slot holds another one.
    recent& slot = recent_[(address >> 2) % recent_.size()];
    if (slot.address != address || slot.size != size) {
      slot = {address, size, &runs_[uint64_t{address} << 32 | size]};
    }
    ++*slot.runs;
  }

  // In address order, then by size.
  std::map<std::pair<uint32_t, uint32_t>, uint64_t> by_block() const {
    std::map<std::pair<uint32_t, uint32_t>, uint64_t> sorted;
    for (const auto& [key, runs] : runs_) {
      sorted[{static_cast<uint32_t>(key >> 32), static_cast<uint32_t>(key)}] = runs;
    }
    return sorted;
  }

 private:
  std::unordered_map<uint64_t, uint64_t> runs_;  // its elements stay where they are
  struct recent {
    uint32_t address = 1;  // no block starts at an odd address
    uint32_t size = 0;
    uint64_t* runs = nullptr;
  };
  std::array<recent, 4096> recent_{};
};

struct figures {
  uint64_t instructions = 0, loads = 0, stores = 0;
};

int run(const char* image_path, const char* loader_path, bool blocks) {
  const std::vector<uint8_t> image = vorn::read_file(image_path, vorn::ram_size);
  const std::vector<uint8_t> loader = vorn::read_file(loader_path, vorn::ram_size);
  const vorn::elf_segment segment = vorn::read_single_load_segment(loader, loader_path);
  const auto stream = vorn::find_elf_symbol(loader, "packed_stream");
  if (!stream || *stream < link_address || *stream - link_address > segment.bytes.size()) {
    throw std::runtime_error(std::string(loader_path) + ": no packed_stream inside the image");
  }
  const uint32_t code_bytes = *stream - link_address;
  const auto word_at = [&](uint32_t address) {
    const uint8_t* p = segment.bytes.data() + (address - link_address);
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  };

  const auto counted = std::make_shared<block_runs>();
  rk50::board_config config;
  config.count_instructions = true;
  config.watchers.push_back(counted);
  rk50::board board(config);
  board.load_image(image, image_path);
  const rk50::run_result result = board.run();
  if (result.how != rk50::outcome::handoff) {
    throw std::runtime_error(std::string(image_path) + ": the boot ended in " +
                             rk50::outcome_name(result.how) + ", not the hand-off");
  }

  std::vector<vorn::elf_symbol> routines;
  for (const auto& symbol : vorn::read_elf_symbols(loader)) {
    if (symbol.function && symbol.size > 0) routines.push_back(symbol);
  }
  const auto routine_of = [&](uint32_t address) -> std::string {
    for (const auto& r : routines) {
      if (address >= r.value && address < r.value + r.size) return r.name;
    }
    return "(outside any routine)";
  };

  std::map<std::string, figures> by_routine;
  figures in_code;
  for (const auto& [block, runs] : counted->by_block()) {
    const auto [first, size] = block;
    if (first < link_address || first - link_address >= code_bytes) continue;
    if (size > segment.bytes.size() - (first - link_address)) {
      throw std::runtime_error("block at " + vorn::hex(first) + " runs past the loader's segment");
    }
    const uint64_t length = size / 4;
    if (blocks) {
      std::printf("block 0x%08x %" PRIu64 " %" PRIu64 "\n", first, length, runs);
    }
    figures block_figures;
    block_figures.instructions = length * runs;
    for (uint32_t a = first; a < first + size; a += 4) {
      const auto access = rk50::decode_memory_access(word_at(a));
      if (access) (access->store ? block_figures.stores : block_figures.loads) += runs;
    }
    figures& f = by_routine[routine_of(first)];
    for (figures* sum : {&f, &in_code}) {
      sum->instructions += block_figures.instructions;
      sum->loads += block_figures.loads;
      sum->stores += block_figures.stores;
    }
  }
  for (const auto& [name, f] : by_routine) {
    std::printf("%" PRIu64 " %" PRIu64 " %" PRIu64 " %s\n", f.instructions, f.loads, f.stores,
                name.c_str());
  }
  uint32_t code_end = link_address;
  for (const auto& r : routines) code_end = std::max(code_end, r.value + r.size);
  std::printf("total instructions %" PRIu64 "\n", result.instructions);
  std::printf("total in the loader's code %" PRIu64 " %" PRIu64 " %" PRIu64 "\n",
              in_code.instructions, in_code.loads, in_code.stores);
  std::printf("code %u\n", code_end - link_address);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool blocks = argc == 4 && std::string(argv[3]) == "--blocks";
  if (argc != 3 && !blocks) {
    std::fprintf(stderr, "usage: board-profile IMAGE LOADER_ELF [--blocks]\n");
    return 2;
  }
  try {
    return run(argv[1], argv[2], blocks);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "board-profile: %s\n", e.what());
    return 1;
  }
}
