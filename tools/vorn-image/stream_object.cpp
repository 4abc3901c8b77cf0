/*
 * Lays out a minimal relocatable ELF file in memory: header, stream bytes, section names, then the
 * section header table. All offsets are worked out first, so the buffer is allocated once at its
 * final size and each part is copied to its place. No symbols or relocations are written.
 */
#include "stream_object.h"

#include <elf.h>

#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#include "elf_header.h"
#include "tool_error.h"

namespace vorn {
namespace {

static_assert(std::endian::native == std::endian::little,
              "the ELF structures are copied out as they are laid out in memory");

constexpr uint32_t ef_mips_abi_o32 = 0x00001000;  // not in <elf.h>
static_assert(loader_object_flags == (EF_MIPS_ARCH_32R2 | ef_mips_abi_o32 | EF_MIPS_NOREORDER));

// The section names: NUL, ".packed_stream" at 1, ".shstrtab" at 16.
constexpr std::string_view section_names{"\0.packed_stream\0.shstrtab\0", 26};
constexpr uint32_t name_stream = 1;
constexpr uint32_t name_shstrtab = 16;

}  // namespace

std::vector<uint8_t> build_stream_object(std::span<const uint8_t> stream) {
  // The order here is the order of the section header table, and sec_shstrtab also goes into
  // e_shstrndx.
  enum : uint16_t { sec_null, sec_stream, sec_shstrtab, section_count };

  const uint64_t stream_offset = sizeof(Elf32_Ehdr);
  const uint64_t names_offset = stream_offset + stream.size();
  // Rounds up to 4 for the table: a 5-byte stream puts the names at 57, their end at 83 and the
  // table at 84.
  const uint64_t shdr_offset = (names_offset + section_names.size() + 3) & ~uint64_t{3};
  const uint64_t file_size = shdr_offset + section_count * sizeof(Elf32_Shdr);
  // Must come before the casts below, which would otherwise truncate offsets and sizes.
  if (file_size > UINT32_MAX) {
    throw tool_error("stream of " + std::to_string(stream.size()) +
                     " bytes does not fit in a 32-bit object file");
  }

  std::vector<uint8_t> out(file_size, 0);
  Elf32_Ehdr header = mips_elf_header(ET_REL);
  header.e_shoff = static_cast<uint32_t>(shdr_offset);
  header.e_flags = loader_object_flags;
  header.e_ehsize = sizeof(Elf32_Ehdr);
  header.e_shentsize = sizeof(Elf32_Shdr);
  header.e_shnum = section_count;
  header.e_shstrndx = sec_shstrtab;
  std::memcpy(out.data(), &header, sizeof header);

  // An empty span may have a null data(), which memcpy must not be given.
  if (!stream.empty()) std::memcpy(out.data() + stream_offset, stream.data(), stream.size());
  std::memcpy(out.data() + names_offset, section_names.data(), section_names.size());

  // Entry 0 stays all zero, as ELF requires.
  std::array<Elf32_Shdr, section_count> sections{};
  sections[sec_stream] = {name_stream, SHT_PROGBITS, SHF_ALLOC, 0,
                          static_cast<uint32_t>(stream_offset), static_cast<uint32_t>(stream.size()),
                          0, 0, 1, 0};
  sections[sec_shstrtab] = {name_shstrtab, SHT_STRTAB, 0, 0, static_cast<uint32_t>(names_offset),
                            static_cast<uint32_t>(section_names.size()), 0, 0, 1, 0};
  std::memcpy(out.data() + shdr_offset, sections.data(), sizeof sections);
  return out;
}

}  // namespace vorn
