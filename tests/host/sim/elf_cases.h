// ELF files the board's firmware refuses, made from a valid one holding a halt loop, for the
// command line's tests and for the same checks run in-process under the sanitizers.
#pragma once

#include <elf.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "boot_image.h"
#include "mips_programs.h"

namespace sim_test {

// A valid boot image of the halt loop (b . ; nop): one PT_LOAD at 0x80001000, file offset
// 0x1000, 8 bytes.
inline std::vector<uint8_t> good_elf() {
  using namespace vorn::test::mips;
  return vorn::build_boot_image(program_bytes({{halt, nop}}));
}

inline constexpr size_t ph = sizeof(Elf32_Ehdr);  // the program header table follows the ELF header

inline void put8(std::vector<uint8_t>& f, size_t at, uint8_t v) { f.at(at) = v; }
inline void put16(std::vector<uint8_t>& f, size_t at, uint16_t v) {
  put8(f, at, static_cast<uint8_t>(v));
  put8(f, at + 1, static_cast<uint8_t>(v >> 8));
}
inline void put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  put16(f, at, static_cast<uint16_t>(v));
  put16(f, at + 2, static_cast<uint16_t>(v >> 16));
}

// The segment (and the entry) at ADDRESS.
inline void place(std::vector<uint8_t>& f, uint32_t address) {
  put32(f, offsetof(Elf32_Ehdr, e_entry), address);
  put32(f, ph + offsetof(Elf32_Phdr, p_vaddr), address);
  put32(f, ph + offsetof(Elf32_Phdr, p_paddr), address);
}

// A second program header after the first, of TYPE, one page above the first segment.
inline void second_header(std::vector<uint8_t>& f, uint32_t type) {
  std::copy_n(f.begin() + ph, sizeof(Elf32_Phdr), f.begin() + ph + sizeof(Elf32_Phdr));
  const size_t second = ph + sizeof(Elf32_Phdr);
  put32(f, second + offsetof(Elf32_Phdr, p_type), type);
  put32(f, second + offsetof(Elf32_Phdr, p_vaddr), 0x80002000u);
  put32(f, second + offsetof(Elf32_Phdr, p_paddr), 0x80002000u);
  put16(f, offsetof(Elf32_Ehdr, e_phnum), 2);
}

inline std::string lower(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}
// PART in TEXT, case aside: how a refusal's message is matched with its reason.
inline bool contains(const std::string& text, const std::string& part) {
  return lower(text).find(lower(part)) != std::string::npos;
}

// Files the firmware refuses.
struct refused_case {
  const char* name;
  void (*mutate)(std::vector<uint8_t>& file);
  const char* reason;  // a word the message carries, case aside
  std::vector<std::string> options = {};
};

inline const refused_case refused_cases[] = {
    // Not an ELF file.
    {"EmptyFile", [](std::vector<uint8_t>& f) { f.clear(); }, "ELF"},
    {"TextFile",
     [](std::vector<uint8_t>& f) {
       const std::string text = "#!/bin/sh\necho not an image\n";
       f.assign(text.begin(), text.end());
     },
     "ELF"},
    {"MagicBroken", [](std::vector<uint8_t>& f) { put8(f, EI_MAG1, 'e'); }, "ELF"},
    {"OnlyTheMagic", [](std::vector<uint8_t>& f) { f.resize(SELFMAG); }, "ELF"},
    // Not 32-bit little-endian MIPS, or not an executable.
    {"Class64", [](std::vector<uint8_t>& f) { put8(f, EI_CLASS, ELFCLASS64); }, "32-bit"},
    {"ClassNone", [](std::vector<uint8_t>& f) { put8(f, EI_CLASS, ELFCLASSNONE); }, "32-bit"},
    {"BigEndian", [](std::vector<uint8_t>& f) { put8(f, EI_DATA, ELFDATA2MSB); }, "little-endian"},
    {"MachineX86", [](std::vector<uint8_t>& f) { put16(f, offsetof(Elf32_Ehdr, e_machine), EM_386); }, "MIPS"},
    {"MachineArm", [](std::vector<uint8_t>& f) { put16(f, offsetof(Elf32_Ehdr, e_machine), EM_ARM); }, "MIPS"},
    {"RelocatableObject", [](std::vector<uint8_t>& f) { put16(f, offsetof(Elf32_Ehdr, e_type), ET_REL); },
     "executable"},
    {"SharedObject", [](std::vector<uint8_t>& f) { put16(f, offsetof(Elf32_Ehdr, e_type), ET_DYN); },
     "executable"},
    // No or several loadable segments.
    {"NoProgramHeaders", [](std::vector<uint8_t>& f) { put16(f, offsetof(Elf32_Ehdr, e_phnum), 0); }, "segment"},
    {"SegmentNotLoadable", [](std::vector<uint8_t>& f) { put32(f, ph + offsetof(Elf32_Phdr, p_type), PT_NOTE); },
     "segment"},
    {"TwoLoadableSegments", [](std::vector<uint8_t>& f) { second_header(f, PT_LOAD); }, "segment"},
    {"ProgramHeaderEntriesOfAnotherSize",
     [](std::vector<uint8_t>& f) { put16(f, offsetof(Elf32_Ehdr, e_phentsize), 40); }, "program header"},
    // Cut short.
    {"CutInTheElfHeader", [](std::vector<uint8_t>& f) { f.resize(40); }, "ELF"},
    {"CutInTheProgramHeader", [](std::vector<uint8_t>& f) { f.resize(ph + 20); }, "program header"},
    {"ProgramHeaderTableBeyondTheFile",
     [](std::vector<uint8_t>& f) { put32(f, offsetof(Elf32_Ehdr, e_phoff), 0xFFFFFFF0u); }, "program header"},
    {"CutInTheSegment", [](std::vector<uint8_t>& f) { f.resize(0x1004); }, "segment"},
    {"CutBeforeTheSegment", [](std::vector<uint8_t>& f) { f.resize(0x800); }, "segment"},
    {"SegmentOffsetBeyondTheFile",
     [](std::vector<uint8_t>& f) { put32(f, ph + offsetof(Elf32_Phdr, p_offset), 0xFFFFFF00u); }, "segment"},
    {"SegmentSizeBeyondTheFile",
     [](std::vector<uint8_t>& f) {
       put32(f, ph + offsetof(Elf32_Phdr, p_filesz), 0x7FFFFFF0u);
       put32(f, ph + offsetof(Elf32_Phdr, p_memsz), 0x7FFFFFF0u);
     },
     "segment"},
    // The segment outside RAM.
    {"SegmentInKuseg", [](std::vector<uint8_t>& f) { place(f, 0x00001000u); }, "RAM"},
    {"SegmentAtTheEndOfRamKseg0", [](std::vector<uint8_t>& f) { place(f, 0x90000000u); }, "RAM"},
    {"SegmentAcrossTheEndOfRam", [](std::vector<uint8_t>& f) { place(f, 0x8FFFFFFCu); }, "RAM"},
    {"SegmentBeyondRamKseg1", [](std::vector<uint8_t>& f) { place(f, 0xB0000000u); }, "RAM"},
    {"SegmentInKseg2", [](std::vector<uint8_t>& f) { place(f, 0xC0000000u); }, "RAM"},
    {"SegmentWrapsAround", [](std::vector<uint8_t>& f) { place(f, 0xFFFFFFFCu); }, "RAM"},
    {"MemorySizeAcrossTheEndOfRam",
     [](std::vector<uint8_t>& f) {
       place(f, 0x8FFFF000u);
       put32(f, ph + offsetof(Elf32_Phdr, p_memsz), 0x2000u);
     },
     "RAM"},
    // Nothing the firmware could enter.
    {"EmptySegment",
     [](std::vector<uint8_t>& f) {
       put32(f, ph + offsetof(Elf32_Phdr, p_filesz), 0);
       put32(f, ph + offsetof(Elf32_Phdr, p_memsz), 0);
     },
     "empty"},
    {"EntryNotWordAligned", [](std::vector<uint8_t>& f) { put32(f, offsetof(Elf32_Ehdr, e_entry), 0x80001002u); },
     "word-aligned"},
    {"EntryNotWordAlignedAtAnotherLoadAddress",
     [](std::vector<uint8_t>& f) { put32(f, offsetof(Elf32_Ehdr, e_entry), 0x80001001u); }, "word-aligned",
     {"--load-address", "0x82000000"}},
    {"EntryBehindTheSegment", [](std::vector<uint8_t>& f) { put32(f, offsetof(Elf32_Ehdr, e_entry), 0x80001008u); },
     "outside"},
};

}  // namespace sim_test
