/*
 * Checks the ELF reader on a 32-bit MIPS image that the project's own builder makes from 100 known
 * bytes. Bad inputs are copies of that image with a few header fields overwritten or the tail cut
 * off, so a case states just its own damage. The segment reader has to answer damage with a
 * tool_error of an exact text, while the symbol lookup has to answer with an empty result.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "boot_image.h"
#include "elf_file.h"
#include "tool_error.h"

namespace {

// A boot image is a well-formed executable with one PT_LOAD and a symbol table to start from.
std::vector<uint8_t> sample_executable() {
  std::vector<uint8_t> loader_bin(100);
  // The bytes count from 1 to 100, so the first and last values reveal a segment that was cut at
  // the wrong offset.
  for (size_t i = 0; i < loader_bin.size(); ++i) loader_bin[i] = static_cast<uint8_t>(i + 1);
  return vorn::build_boot_image(loader_bin);
}

// Stores the lowest byte first, as the file does: 0x00030002 at offset 16 sets e_type to 2 and
// e_machine to 3. at() throws for an offset beyond the file instead of writing there.
void put32(std::vector<uint8_t>& file, size_t offset, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) file.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
}

TEST(ElfFile, ReadsTheSingleLoadSegment) {
  const auto file = sample_executable();
  const auto segment = vorn::read_single_load_segment(file, "image.elf");
  EXPECT_EQ(segment.vaddr, 0x80001000u);
  EXPECT_EQ(segment.memsz, 100u);
  EXPECT_EQ(segment.entry, 0x80001000u);
  ASSERT_EQ(segment.bytes.size(), 100u);
  EXPECT_EQ(segment.bytes.front(), 1);
  EXPECT_EQ(segment.bytes.back(), 100);
}

TEST(ElfFile, RefusesWithTheFileNameAndTheReason) {
  using patch = std::function<void(std::vector<uint8_t>&)>;
  const auto set32 = [](size_t offset, uint32_t value) -> patch {
    return [=](std::vector<uint8_t>& file) { put32(file, offset, value); };
  };
  struct example {
    const char* what;
    patch change;
    const char* reason;
  };
  // A 32-bit patch can span two fields, so the neighbour keeps its good value: 0x00180034 at 40
  // leaves e_ehsize at 52 and makes e_phentsize 24. In the last case 0xFFFFFFF0 + 100 would wrap
  // to 0x54 in 32 bits and look like an offset inside the file.
  const example examples[] = {
      {"magic", set32(0, 0x464C4500), "not an ELF file"},
      {"too short", [](std::vector<uint8_t>& file) { file.resize(20); }, "not an ELF file"},
      {"64-bit", set32(4, 0x00010102), "not a 32-bit ELF file"},
      {"big-endian", set32(4, 0x00010201), "not a little-endian ELF file"},
      {"relocatable", set32(16, 0x00080001), "not an executable ELF file"},
      {"not MIPS", set32(16, 0x00030002), "not a MIPS ELF file"},
      {"phentsize", set32(40, 0x00180034), "program header entries of 24 bytes instead of 32"},
      {"program headers outside", set32(28, 0xFFFFFF00), "program header table runs past the end of the file"},
      {"no PT_LOAD", set32(52, 0), "0 loadable segments instead of exactly one"},
      {"two PT_LOAD",
       [](std::vector<uint8_t>& file) {
         file[44] = 2;              // e_phnum: the second entry lies in the zero fill
         put32(file, 52 + 32, 1);   // and becomes PT_LOAD
       },
       "2 loadable segments instead of exactly one"},
      {"memsz below filesz", set32(72, 99), "loadable segment has more file bytes than memory"},
      {"segment past the end",
       [](std::vector<uint8_t>& file) {
         // Both sizes grow together, since a larger p_filesz alone would also exceed p_memsz and
         // break a second rule.
         put32(file, 68, 0x10000);  // p_filesz
         put32(file, 72, 0x10000);  // p_memsz
       },
       "loadable segment runs past the end of the file"},
      {"offset past the end", set32(56, 0xFFFFFFF0), "loadable segment runs past the end of the file"},
  };
  for (const auto& e : examples) {
    SCOPED_TRACE(e.what);
    // A fresh image per case keeps the patches from adding up.
    auto file = sample_executable();
    e.change(file);
    try {
      vorn::read_single_load_segment(file, "bad.elf");
      ADD_FAILURE() << "accepted";
    } catch (const vorn::tool_error& error) {
      EXPECT_EQ(std::string(error.what()), std::string("bad.elf: ") + e.reason);
    }
  }
}

// The end symbol is 0x80001000 + 100 = 0x80001064, while the size symbol carries the plain number
// 100. "_binary_loader_bin" is a prefix of existing names, so the lookup must compare whole names.
TEST(ElfFile, FindsSymbols) {
  const auto file = sample_executable();
  EXPECT_EQ(vorn::find_elf_symbol(file, "startup"), 0x80001000u);
  EXPECT_EQ(vorn::find_elf_symbol(file, "_binary_loader_bin_size"), 100u);
  EXPECT_EQ(vorn::find_elf_symbol(file, "_binary_loader_bin_end"), 0x80001064u);
  EXPECT_EQ(vorn::find_elf_symbol(file, "_binary_loader_bin"), std::nullopt);
  EXPECT_EQ(vorn::find_elf_symbol(file, "packed_stream"), std::nullopt);
}

TEST(ElfFile, SymbolLookupInBrokenFilesFindsNothing) {
  const auto good = sample_executable();
  // Reads e_shoff. The top byte is widened first because shifting an int by 24 could reach its
  // sign bit.
  const size_t shoff = good[32] | good[33] << 8 | good[34] << 16 | size_t{good[35]} << 24;
  struct example {
    const char* what;
    size_t offset;
    uint32_t value;
  };
  // Section headers take 40 bytes, with .symtab at index 2 and .strtab at index 3. Within one,
  // offset 16 is sh_offset, 20 is sh_size and 24 is sh_link.
  const example examples[] = {
      {"section headers outside", 32, 0xFFFFFF00},
      {".symtab outside", shoff + 2 * 40 + 16, 0xFFFFFF00},
      {".symtab link out of range", shoff + 2 * 40 + 24, 9},
      {"names outside .strtab", shoff + 3 * 40 + 20, 2},
  };
  for (const auto& e : examples) {
    SCOPED_TRACE(e.what);
    auto file = good;
    put32(file, e.offset, e.value);
    EXPECT_EQ(vorn::find_elf_symbol(file, "_binary_loader_bin_end"), std::nullopt);
  }
  // 40 bytes still contain e_shoff but not the whole 52-byte ELF header.
  EXPECT_EQ(vorn::find_elf_symbol(std::vector<uint8_t>(good.begin(), good.begin() + 40), "startup"),
            std::nullopt);
}

}  // namespace
