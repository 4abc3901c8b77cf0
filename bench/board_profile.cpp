// board-profile IMAGE LOADER_ELF [--blocks]
// Boots IMAGE on the emulated board up to the hand-off and prints, for each routine of the linked
// loader (its FUNC symbols), the instructions it executed and how many of them were loads and
// stores, then the totals of the run.
//
// The board counts instructions per translated block, by the block's first address. Giving it one
// range per instruction of the loader's code yields, for every address where a block began, the
// block's length times its executions. A block runs from its first address to the first control
// transfer and its delay slot, or to the end of its 4 KiB page; from that length follow the
// executions, and from the block's words its loads and stores. A count that its block's length
// does not divide means that the length was worked out wrong: the tool then stops.
//
// Output, one routine a line: "instructions loads stores name", then "total instructions N" and
// "total in the loader's code instructions loads stores", and "code BYTES": the loader's code
// from startup to the end of its last routine. --blocks adds, first, one line for every block
// that ran: "block ADDRESS LENGTH RUNS" in hexadecimal and decimal, for tuning against a listing.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "board.h"
#include "elf_file.h"
#include "file_io.h"
#include "memory_map.h"

namespace {

constexpr uint32_t link_address = vorn::loader_link_address;
constexpr uint32_t page_bytes = 4096;  // a translated block never crosses a page
constexpr uint32_t max_block_instructions = 512;

bool transfers_control(uint32_t word) {
  const uint32_t opcode = word >> 26;
  switch (opcode) {
    case 0x00: {  // SPECIAL: JR, JALR
      const uint32_t funct = word & 0x3F;
      return funct == 0x08 || funct == 0x09;
    }
    case 0x01: {  // REGIMM: BLTZ, BGEZ and their likely and linking forms
      const uint32_t rt = (word >> 16) & 0x1F;
      return rt <= 0x03 || (rt >= 0x10 && rt <= 0x13);
    }
    case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x07:  // J, JAL, BEQ..BGTZ
    case 0x14: case 0x15: case 0x16: case 0x17:                        // the likely branches
      return true;
    default:
      return false;
  }
}

bool is_load(uint32_t word) {
  const uint32_t opcode = word >> 26;
  return (opcode >= 0x20 && opcode <= 0x26) || opcode == 0x30;
}

bool is_store(uint32_t word) {
  const uint32_t opcode = word >> 26;
  return opcode == 0x28 || opcode == 0x29 || opcode == 0x2A || opcode == 0x2B || opcode == 0x2E ||
         opcode == 0x38;
}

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

  rk50::board_config config;
  config.count_instructions = true;
  for (uint32_t address = link_address; address < link_address + code_bytes; address += 4) {
    config.ranges.push_back({std::to_string(address), address, address + 4});
  }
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
  for (const auto& [name, count] : result.instructions_by_range) {
    const auto first = static_cast<uint32_t>(std::stoul(name));
    uint32_t last = first;  // the block's last instruction
    const uint32_t page_end = (first & ~(page_bytes - 1)) + page_bytes;
    while (!transfers_control(word_at(last)) && last + 4 < page_end &&
           (last - first) / 4 + 1 < max_block_instructions) {
      last += 4;
    }
    if (transfers_control(word_at(last))) last += 4;  // the delay slot
    const uint64_t length = (last - first) / 4 + 1;
    if (count % length != 0) {
      throw std::runtime_error("block at " + name + ": " + std::to_string(count) +
                               " instructions, not a multiple of its length " +
                               std::to_string(length));
    }
    const uint64_t runs = count / length;
    if (blocks) {
      std::printf("block 0x%08x %" PRIu64 " %" PRIu64 "\n", first, length, runs);
    }
    figures block;
    block.instructions = count;
    for (uint32_t a = first; a <= last; a += 4) {
      block.loads += is_load(word_at(a)) ? runs : 0;
      block.stores += is_store(word_at(a)) ? runs : 0;
    }
    figures& f = by_routine[routine_of(first)];
    for (figures* sum : {&f, &in_code}) {
      sum->instructions += block.instructions;
      sum->loads += block.loads;
      sum->stores += block.stores;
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
