/*
 * Computes where each part of the output lies, allocates the result once at its final size, and
 * then copies the parts into place. Offsets build on one another: the payload's size fixes the
 * symbol table's place, and the string table lengths fix what follows. The names are therefore
 * laid out before any offset is calculated, and their positions are reused when symbols and
 * section headers are filled in. Because the vector starts zeroed, padding needs no code of its
 * own.
 */
#include "boot_image.h"

#include <elf.h>

#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "elf_header.h"
#include "memory_map.h"
#include "tool_error.h"

namespace vorn {
namespace {

static_assert(std::endian::native == std::endian::little,
              "the ELF structures are copied out as they are laid out in memory");

// The offset and kernel_load_address must agree modulo the alignment, as ELF demands of a loadable
// segment; 0x1000 and 0x80001000 both leave 0 modulo 0x1000.
constexpr uint32_t segment_offset = 0x1000;
constexpr uint32_t segment_align = 0x1000;

// A string table: a leading NUL, then each name with its NUL.
template <size_t N>
struct string_table {
  std::string bytes{'\0'};
  std::array<uint32_t, N> offsets{};
  // Each offset is noted before its name is appended. "startup" lands at 1 and takes 8 bytes with
  // its NUL, so the next name starts at 9; offset 0 stays the empty name.
  explicit string_table(const std::array<std::string_view, N>& names) {
    for (size_t i = 0; i < N; ++i) {
      offsets[i] = static_cast<uint32_t>(bytes.size());
      bytes.append(names[i]);
      bytes.push_back('\0');
    }
  }
};

// Overwrites bytes that must already exist: out is never grown, so offset + sizeof value has to
// lie within it. The memcpy puts no alignment demand on offset.
template <typename T>
  requires std::is_trivially_copyable_v<T>
void put(std::vector<uint8_t>& out, size_t offset, const T& value) {
  std::memcpy(out.data() + offset, &value, sizeof value);
}

void put_text(std::vector<uint8_t>& out, size_t offset, std::string_view text) {
  std::memcpy(out.data() + offset, text.data(), text.size());
}

Elf32_Sym symbol(uint32_t name, uint32_t value, unsigned char info, uint16_t shndx) {
  Elf32_Sym entry{};
  entry.st_name = name;
  entry.st_value = value;
  entry.st_info = info;
  entry.st_shndx = shndx;
  return entry;
}

}  // namespace

std::vector<uint8_t> build_boot_image(std::span<const uint8_t> loader_bin) {
  // The enumerators are section header indices, used for st_shndx, sh_link and e_shstrndx too, so
  // reordering them moves the headers and the references together.
  enum : uint16_t { sec_null, sec_text, sec_symtab, sec_strtab, sec_shstrtab, section_count };
  // The order must match the names given to strtab, since these values index its offsets.
  enum { sym_startup, sym_size, sym_start, sym_end };
  const string_table<4> strtab({"startup", "_binary_loader_bin_size", "_binary_loader_bin_start",
                                "_binary_loader_bin_end"});
  enum { name_symtab, name_strtab, name_shstrtab, name_text };
  const string_table<4> shstrtab({".symtab", ".strtab", ".shstrtab", ".text"});

  constexpr size_t symbol_count = 6;
  constexpr size_t tables_gap = 2;
  // The segment's end address is the tighter bound; the file is then well below 4 GiB too.
  if (loader_bin.size() > UINT32_MAX - kernel_load_address) {
    throw tool_error("loader.bin of " + std::to_string(loader_bin.size()) +
                     " bytes does not fit in a 32-bit boot image");
  }
  const auto size = static_cast<uint32_t>(loader_bin.size());
  const uint32_t base = kernel_load_address;

  // Rounds up to a multiple of 4 for the symbol entries: 5 payload bytes end at 0x1005 and the
  // table starts at 0x1008.
  const uint32_t symtab_offset = (segment_offset + size + 3u) & ~3u;
  const uint32_t strtab_offset = symtab_offset + symbol_count * sizeof(Elf32_Sym);
  const auto shstrtab_offset = static_cast<uint32_t>(strtab_offset + strtab.bytes.size());
  // The three tables take 210 bytes from a multiple of 4; two zero bytes align the headers.
  const auto shdr_offset = static_cast<uint32_t>(shstrtab_offset + shstrtab.bytes.size() + tables_gap);

  std::vector<uint8_t> out(shdr_offset + section_count * sizeof(Elf32_Shdr), 0);

  Elf32_Ehdr header = mips_elf_header(ET_EXEC);
  header.e_entry = base;
  header.e_phoff = sizeof(Elf32_Ehdr);
  header.e_shoff = shdr_offset;
  header.e_flags = 0;  // the image carries no architecture or ABI flags
  header.e_ehsize = sizeof(Elf32_Ehdr);
  header.e_phentsize = sizeof(Elf32_Phdr);
  header.e_phnum = 1;
  header.e_shentsize = sizeof(Elf32_Shdr);
  header.e_shnum = section_count;
  header.e_shstrndx = sec_shstrtab;
  put(out, 0, header);

  Elf32_Phdr load{};
  load.p_type = PT_LOAD;
  load.p_offset = segment_offset;
  load.p_vaddr = base;
  load.p_paddr = base;  // the KSEG0 address as well, not the physical one
  load.p_filesz = size;
  load.p_memsz = size;
  load.p_flags = PF_R | PF_X;
  load.p_align = segment_align;
  put(out, header.e_phoff, load);

  // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (size != 0) std::memcpy(out.data() + segment_offset, loader_bin.data(), size);

  const unsigned char global = ELF32_ST_INFO(STB_GLOBAL, STT_NOTYPE);
  // ELF wants local symbols ahead of global ones; sh_info of .symtab below depends on exactly two
  // locals coming first. The size symbol is absolute because its value is a byte count, not an
  // address.
  const std::array<Elf32_Sym, symbol_count> symbols{
      symbol(0, 0, ELF32_ST_INFO(STB_LOCAL, STT_NOTYPE), SHN_UNDEF),
      symbol(0, base, ELF32_ST_INFO(STB_LOCAL, STT_SECTION), sec_text),
      symbol(strtab.offsets[sym_startup], base, global, sec_text),
      symbol(strtab.offsets[sym_size], size, global, SHN_ABS),
      symbol(strtab.offsets[sym_start], base, global, sec_text),
      symbol(strtab.offsets[sym_end], base + size, global, sec_text),
  };
  for (size_t i = 0; i < symbols.size(); ++i) {
    put(out, symtab_offset + i * sizeof(Elf32_Sym), symbols[i]);
  }
  put_text(out, strtab_offset, strtab.bytes);
  put_text(out, shstrtab_offset, shstrtab.bytes);

  // The entry for sec_null stays all zero, as ELF requires of section 0.
  std::array<Elf32_Shdr, section_count> sections{};
  sections[sec_text] = {shstrtab.offsets[name_text], SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR,
                        base, segment_offset, size, 0, 0, 1, 0};
  sections[sec_symtab] = {shstrtab.offsets[name_symtab], SHT_SYMTAB, 0, 0, symtab_offset,
                          symbol_count * sizeof(Elf32_Sym), sec_strtab,
                          2 /* index of the first global symbol */, 4, sizeof(Elf32_Sym)};
  sections[sec_strtab] = {shstrtab.offsets[name_strtab], SHT_STRTAB, 0, 0, strtab_offset,
                          static_cast<uint32_t>(strtab.bytes.size()), 0, 0, 1, 0};
  sections[sec_shstrtab] = {shstrtab.offsets[name_shstrtab], SHT_STRTAB, 0, 0, shstrtab_offset,
                            static_cast<uint32_t>(shstrtab.bytes.size()), 0, 0, 1, 0};
  for (size_t i = 0; i < sections.size(); ++i) {
    put(out, shdr_offset + i * sizeof(Elf32_Shdr), sections[i]);
  }
  return out;
}

}  // namespace vorn
