// The ELF header fields every file written for the board shares: 32-bit, little-endian, MIPS.
#pragma once

#include <elf.h>

#include <cstdint>
#include <cstring>

namespace vorn {

// A header of the given type with the identification, machine and version set and every other
// field zero, for the writer to fill in.
inline Elf32_Ehdr mips_elf_header(uint16_t type) {
  Elf32_Ehdr header{};
  std::memcpy(header.e_ident, ELFMAG, SELFMAG);
  header.e_ident[EI_CLASS] = ELFCLASS32;
  header.e_ident[EI_DATA] = ELFDATA2LSB;
  header.e_ident[EI_VERSION] = EV_CURRENT;
  header.e_ident[EI_OSABI] = ELFOSABI_SYSV;
  header.e_type = type;
  header.e_machine = EM_MIPS;
  header.e_version = EV_CURRENT;
  return header;
}

}  // namespace vorn
