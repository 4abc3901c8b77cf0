#include "elf_file.h"

#include <elf.h>

#include <bit>
#include <cstring>

#include "tool_error.h"

namespace vorn {
namespace {

static_assert(std::endian::native == std::endian::little,
              "the ELF structures are read in place from little-endian files");

// Compares by subtraction because offset + size could wrap. In a file of 100 bytes, offset 96 with
// size 4 fits, while offset 97 leaves only 3 bytes and fails; an empty range at offset 100 still
// fits.
bool fits(std::span<const uint8_t> file, uint64_t offset, uint64_t size) {
  return offset <= file.size() && size <= file.size() - offset;
}

// Copies the structure out, so the file's offsets need not be aligned for T.
template <typename T>
std::optional<T> read_at(std::span<const uint8_t> file, uint64_t offset) {
  if (!fits(file, offset, sizeof(T))) return std::nullopt;
  T value;
  std::memcpy(&value, file.data() + offset, sizeof(T));
  return value;
}

std::optional<Elf32_Ehdr> read_header(std::span<const uint8_t> file) {
  auto header = read_at<Elf32_Ehdr>(file, 0);
  if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0) return std::nullopt;
  return header;
}

}  // namespace

// Class and byte order are checked before the other fields, whose layout and meaning depend on
// them.
elf_segment read_single_load_segment(std::span<const uint8_t> file, const std::string& name) {
  const auto fail = [&name](const std::string& reason) { return tool_error(name + ": " + reason); };

  const auto header = read_header(file);
  if (!header) throw fail("not an ELF file");
  if (header->e_ident[EI_CLASS] != ELFCLASS32) throw fail("not a 32-bit ELF file");
  if (header->e_ident[EI_DATA] != ELFDATA2LSB) throw fail("not a little-endian ELF file");
  if (header->e_type != ET_EXEC) throw fail("not an executable ELF file");
  if (header->e_machine != EM_MIPS) throw fail("not a MIPS ELF file");
  // The loop below steps by sizeof(Elf32_Phdr), so a different entry size would make it read
  // misplaced fields.
  if (header->e_phentsize != sizeof(Elf32_Phdr)) {
    throw fail("program header entries of " + std::to_string(header->e_phentsize) +
               " bytes instead of " + std::to_string(sizeof(Elf32_Phdr)));
  }
  if (!fits(file, header->e_phoff, uint64_t{header->e_phnum} * sizeof(Elf32_Phdr))) {
    throw fail("program header table runs past the end of the file");
  }

  std::optional<Elf32_Phdr> load;
  unsigned loads = 0;
  for (unsigned i = 0; i < header->e_phnum; ++i) {
    // No test for nullopt is needed: the whole table was checked against the file above.
    const auto entry = read_at<Elf32_Phdr>(file, header->e_phoff + uint64_t{i} * sizeof(Elf32_Phdr));
    if (entry->p_type == PT_LOAD) {
      ++loads;
      load = entry;
    }
  }
  if (loads != 1) {
    throw fail(std::to_string(loads) + " loadable segments instead of exactly one");
  }
  // board::load_image relies on this when it zeroes the memsz - filesz bytes after the copied
  // ones.
  if (load->p_filesz > load->p_memsz) throw fail("loadable segment has more file bytes than memory");
  if (!fits(file, load->p_offset, load->p_filesz)) {
    throw fail("loadable segment runs past the end of the file");
  }

  const auto first = file.begin() + static_cast<std::ptrdiff_t>(load->p_offset);
  return elf_segment{load->p_vaddr, load->p_memsz, header->e_entry,
                     std::vector<uint8_t>(first, first + load->p_filesz)};
}

std::vector<elf_symbol> read_elf_symbols(std::span<const uint8_t> file) {
  std::vector<elf_symbol> symbols;
  const auto header = read_header(file);
  if (!header || header->e_ident[EI_CLASS] != ELFCLASS32 || header->e_ident[EI_DATA] != ELFDATA2LSB ||
      header->e_shentsize != sizeof(Elf32_Shdr)) {
    return symbols;
  }
  const auto section = [&](uint32_t index) -> std::optional<Elf32_Shdr> {
    if (index >= header->e_shnum) return std::nullopt;
    return read_at<Elf32_Shdr>(file, header->e_shoff + uint64_t{index} * sizeof(Elf32_Shdr));
  };

  // The file's one symbol table: an ELF file has at most one SHT_SYMTAB section.
  std::optional<Elf32_Shdr> symtab;
  for (uint32_t i = 0; i < header->e_shnum && !symtab; ++i) {
    const auto entry = section(i);
    if (!entry) return symbols;
    if (entry->sh_type == SHT_SYMTAB) symtab = entry;
  }
  if (!symtab) return symbols;
  const auto strtab = section(symtab->sh_link);
  if (!strtab || !fits(file, symtab->sh_offset, symtab->sh_size) ||
      !fits(file, strtab->sh_offset, strtab->sh_size)) {
    return symbols;
  }
  const auto names = file.subspan(strtab->sh_offset, strtab->sh_size);
  for (uint64_t at = 0; at + sizeof(Elf32_Sym) <= symtab->sh_size; at += sizeof(Elf32_Sym)) {
    const auto entry = read_at<Elf32_Sym>(file, symtab->sh_offset + at);
    if (entry->st_name >= names.size() || entry->st_shndx == SHN_UNDEF) continue;
    const auto rest = names.subspan(entry->st_name);
    const void* nul = std::memchr(rest.data(), 0, rest.size());
    if (nul == nullptr) continue;
    const std::string_view name(reinterpret_cast<const char*>(rest.data()),
                                static_cast<size_t>(static_cast<const uint8_t*>(nul) - rest.data()));
    if (name.empty()) continue;
    symbols.push_back({std::string(name), entry->st_value, entry->st_size,
                       ELF32_ST_TYPE(entry->st_info) == STT_FUNC});
  }
  return symbols;
}

// The first match in table order wins. A symbol whose value is 0 is still distinct from a missing
// one.
std::optional<uint32_t> find_elf_symbol(std::span<const uint8_t> file, std::string_view symbol) {
  for (const auto& entry : read_elf_symbols(file)) {
    if (entry.name == symbol) return entry.value;
  }
  return std::nullopt;
}

}  // namespace vorn
