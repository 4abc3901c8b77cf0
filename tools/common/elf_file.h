// Reading the ELF files of the board: 32-bit little-endian MIPS.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

struct elf_segment {
  uint32_t vaddr;
  uint32_t memsz;
  uint32_t entry;              // the file's e_entry
  std::vector<uint8_t> bytes;  // the segment's p_filesz bytes from the file
};

// The only PT_LOAD segment of an ELF32 little-endian MIPS executable. Throws tool_error
// "NAME: reason" for anything else, and for tables or a segment that do not fit in the file.
elf_segment read_single_load_segment(std::span<const uint8_t> file, const std::string& name);

struct elf_symbol {
  std::string name;
  uint32_t value;
  uint32_t size;
  bool function;
};

// The named, defined symbols of the file's symbol table (its first SHT_SYMTAB section); empty
// when it has none or its tables cannot be read.
std::vector<elf_symbol> read_elf_symbols(std::span<const uint8_t> file);

// The value of a symbol in the file's symbol table; nullopt when it is not there or the file's
// tables cannot be read.
std::optional<uint32_t> find_elf_symbol(std::span<const uint8_t> file, std::string_view symbol);

}  // namespace vorn
