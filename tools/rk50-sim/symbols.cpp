/*
 * Reads one symbol table and uses it twice, to turn --stop-at into an address and to give the
 * configuration a range for each function with a size. A --symbols file must pass check_elf before
 * its symbols are read. Its table then replaces the image's; the two are not merged.
 */
#include "symbols.h"

#include <elf.h>

#include <algorithm>
#include <cstring>

#include "elf_file.h"
#include "firmware_load.h"

namespace rk50 {

namespace {

void check_elf(std::span<const uint8_t> file, const std::string& name) {
  Elf32_Ehdr header{};
  if (file.size() < sizeof header || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0) {
    throw image_error(name + ": not an ELF file");
  }
  // Copied out because nothing promises that the bytes are aligned for an Elf32_Ehdr.
  std::memcpy(&header, file.data(), sizeof header);
  if (header.e_ident[EI_CLASS] != ELFCLASS32 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
      header.e_machine != EM_MIPS) {
    throw image_error(name + ": not a 32-bit little-endian MIPS ELF file");
  }
}

}  // namespace

void apply_symbols(options& opts, std::span<const uint8_t> image) {
  std::vector<uint8_t> symbol_file;
  if (!opts.symbols.empty()) {
    symbol_file = read_input(opts.symbols);
    check_elf(symbol_file, opts.symbols);
  }
  const std::span<const uint8_t> source = opts.symbols.empty() ? image : std::span<const uint8_t>(symbol_file);
  const auto symbols = vorn::read_elf_symbols(source);
  if (!opts.stop_at.empty()) {
    // A symbol wins over a number: the text is parsed as an address only when no name matches it
    // exactly.
    const auto named = std::find_if(symbols.begin(), symbols.end(),
                                    [&](const vorn::elf_symbol& s) { return s.name == opts.stop_at; });
    if (named != symbols.end()) {
      opts.config.stop_at = named->value;
    } else {
      try {
        opts.config.stop_at = static_cast<uint32_t>(option_number(opts.stop_at, UINT32_MAX, "--stop-at"));
      } catch (const usage_error&) {
        throw usage_error("--stop-at: no symbol '" + opts.stop_at + "' and not an address");
      }
    }
  }
  for (const auto& symbol : symbols) {
    // A function of size 0 would give an empty range. The end is exclusive: 0x80001000 with size
    // 0x40 ends at 0x80001040.
    if (symbol.function && symbol.size > 0) {
      opts.config.ranges.push_back({symbol.name, symbol.value, symbol.value + symbol.size});
    }
  }
}

}  // namespace rk50
