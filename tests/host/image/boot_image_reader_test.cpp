// Reads boot images field by field at the offsets of the boot image's tables, without the
// writer's structures, and has llvm-readelf read them too.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "boot_image.h"
#include "compose.h"
#include "elf_file.h"
#include "file_io.h"
#include "lzma_pack.h"
#include "loader_map.h"
#include "temp_dir.h"
#include "test_data.h"
#include "test_support.h"

namespace {

// Compares boot images with numbers written out by hand: le() puts a value together from single
// bytes, and the expect_ helpers check such values, fill ranges and string tables over the whole
// file. The images come from build_boot_image with made-up loader bytes or from compose_kernel
// with a packed kernel, and both kinds go through expect_boot_image. Its caller passes T, the
// offset of .symtab, and the tables behind the loader are found by counting from T. The composed
// case also ties the image to the linked loader's segment, its symbols and the memory map derived
// from its size.
uint64_t le(const std::vector<uint8_t>& file, size_t offset, size_t size) {
  uint64_t value = 0;
  for (size_t i = 0; i < size; ++i) value |= uint64_t{file.at(offset + i)} << (8 * i);
  return value;
}

// One expected number: SIZE bytes at OFFSET from the start of the file, read little-endian. The
// name only labels a failure.
struct field {
  std::string name;
  size_t offset;
  size_t size;
  uint64_t value;
};

void expect_fields(const std::vector<uint8_t>& file, const std::vector<field>& fields) {
  for (const auto& f : fields) {
    EXPECT_EQ(le(file, f.offset, f.size), f.value) << f.name << " at offset " << f.offset;
  }
}

// The range excludes TO, so an empty one passes without a read: for a loader of 4 bytes the fill
// before .symtab runs from 0x1004 to 0x1004. The first wrong byte ends the check, so a shifted
// table does not report thousands of them.
void expect_zero(const std::vector<uint8_t>& file, size_t from, size_t to, const char* what) {
  for (size_t at = from; at < to; ++at) {
    if (file.at(at) != 0) {
      ADD_FAILURE() << what << ": byte at " << at << " is " << int{file[at]};
      return;
    }
  }
}

// Points into FILE without a bounds check, so the range must lie inside it and FILE must outlive
// the view.
std::string_view text_at(const std::vector<uint8_t>& file, size_t offset, size_t size) {
  return {reinterpret_cast<const char*>(file.data() + offset), size};
}

// Every byte of a boot image for LOADER_BIN, with T given by the caller.
void expect_boot_image(const std::vector<uint8_t>& file, const std::vector<uint8_t>& loader_bin,
                       uint32_t t) {
  const auto s = static_cast<uint32_t>(loader_bin.size());
  // Behind T come 96 bytes of symbols, 81 and 33 bytes of names, 2 of fill and five headers of 40:
  // 412 in all. A wrong size must end this helper here, since text_at and std::equal below do not
  // check bounds.
  ASSERT_EQ(file.size(), t + 412u);

  expect_fields(file, {
      {"magic", 0, 4, 0x464C457F}, {"class", 4, 1, 1}, {"data", 5, 1, 1}, {"version", 6, 1, 1},
      {"OS/ABI", 7, 1, 0}, {"ABI version", 8, 1, 0},
      {"e_type", 16, 2, 2}, {"e_machine", 18, 2, 8}, {"e_version", 20, 4, 1},
      {"e_entry", 24, 4, 0x80001000}, {"e_phoff", 28, 4, 52}, {"e_shoff", 32, 4, t + 212},
      {"e_flags", 36, 4, 0}, {"e_ehsize", 40, 2, 52}, {"e_phentsize", 42, 2, 32},
      {"e_phnum", 44, 2, 1}, {"e_shentsize", 46, 2, 40}, {"e_shnum", 48, 2, 5},
      {"e_shstrndx", 50, 2, 4},
      {"p_type", 52, 4, 1}, {"p_offset", 56, 4, 0x1000}, {"p_vaddr", 60, 4, 0x80001000},
      {"p_paddr", 64, 4, 0x80001000}, {"p_filesz", 68, 4, s}, {"p_memsz", 72, 4, s},
      {"p_flags", 76, 4, 5}, {"p_align", 80, 4, 0x1000},
  });
  expect_zero(file, 9, 16, "identification padding");
  expect_zero(file, 0x54, 0x1000, "fill after the program header");
  EXPECT_TRUE(std::equal(loader_bin.begin(), loader_bin.end(), file.begin() + 0x1000)) << "loader.bin";
  expect_zero(file, 0x1000 + s, t, "fill before .symtab");

  // name, type, flags, addr, offset, size, link, info, addralign, entsize
  const uint32_t sections[5][10] = {
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {27, 1, 6, 0x80001000, 0x1000, s, 0, 0, 1, 0},
      {1, 2, 0, 0, t, 96, 3, 2, 4, 16},
      {9, 3, 0, 0, t + 96, 81, 0, 0, 1, 0},
      {17, 3, 0, 0, t + 177, 33, 0, 0, 1, 0},
  };
  for (size_t i = 0; i < 5; ++i) {
    for (size_t j = 0; j < 10; ++j) {
      // Section 2, word 4 is read at T + 212 + 80 + 16 = T + 308: the file offset of .symtab,
      // which must be T.
      EXPECT_EQ(le(file, t + 212 + 40 * i + 4 * j, 4), sections[i][j])
          << "section " << i << " word " << j;
    }
  }

  struct symbol {
    uint32_t name, value, size;
    uint8_t info, other;
    uint16_t shndx;
  };
  // Names are offsets into the string table checked below: startup begins at 1 and takes 8 bytes
  // with its zero, so the next name is at 9. The size symbol carries S itself as an absolute value
  // (0xFFF1), not an address.
  const symbol symbols[6] = {
      {0, 0, 0, 0x00, 0, 0},
      {0, 0x80001000, 0, 0x03, 0, 1},
      {1, 0x80001000, 0, 0x10, 0, 1},
      {9, s, 0, 0x10, 0, 0xFFF1},
      {33, 0x80001000, 0, 0x10, 0, 1},
      {58, 0x80001000 + s, 0, 0x10, 0, 1},
  };
  for (size_t i = 0; i < 6; ++i) {
    const size_t at = t + 16 * i;
    const std::string which = "symbol " + std::to_string(i);
    expect_fields(file, {
        {which + " st_name", at, 4, symbols[i].name}, {which + " st_value", at + 4, 4, symbols[i].value},
        {which + " st_size", at + 8, 4, symbols[i].size}, {which + " st_info", at + 12, 1, symbols[i].info},
        {which + " st_other", at + 13, 1, symbols[i].other}, {which + " st_shndx", at + 14, 2, symbols[i].shndx},
    });
  }

  using namespace std::string_view_literals;
  // The sv suffix keeps the zero bytes inside the literal; a plain C string would end at its
  // leading one.
  EXPECT_EQ(text_at(file, t + 96, 81),
            "\0startup\0_binary_loader_bin_size\0_binary_loader_bin_start\0_binary_loader_bin_end\0"sv);
  EXPECT_EQ(text_at(file, t + 177, 33), "\0.symtab\0.strtab\0.shstrtab\0.text\0"sv);
  expect_zero(file, t + 210, t + 212, "fill before the section headers");
}

std::vector<uint8_t> nonzero_bytes(size_t count) {
  std::vector<uint8_t> bytes(count);
  // The top bit is set in each byte (0x80, 0x87, 0x8E and so on), so a loader byte can never pass
  // for zero fill.
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(0x80 | (i * 7));
  return bytes;
}

void expect_readelf_reads_cleanly(const std::vector<uint8_t>& image) {
  const vorn::temp_dir dir;
  const std::string path = dir.file("image.elf");
  vorn::write_file_atomically(path, image);
  const auto result = vorn::test::run({VORN_LLVM_READELF, "-a", path});
  EXPECT_EQ(result.status, 0);
  // A warning need not change the exit status, so standard error has to be empty as well.
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("Entry point address:               0x80001000"), std::string::npos)
      << result.out;
}

TEST(BootImageReader, EveryFieldAtTheTablesOffsets) {
  struct example {
    uint32_t size;   // S
    uint32_t t;      // where .symtab begins
  };
  const example examples[] = {
      {1, 0x1004}, {2, 0x1004}, {3, 0x1004}, {4, 0x1004}, {5, 0x1008}, {0x1000, 0x2000},
      {0x79D7DF, 0x79E7E0},  // shipped: one zero byte at 0x79E7DF, 7,989,628 bytes
      {0x79D7E0, 0x79E7E0},  // a multiple of 32: no zero byte before .symtab
  };
  for (const auto& e : examples) {
    SCOPED_TRACE("S = " + std::to_string(e.size));
    const auto loader_bin = nonzero_bytes(e.size);
    expect_boot_image(vorn::build_boot_image(loader_bin), loader_bin, e.t);
  }
}

TEST(BootImageReader, ShippedSizeGivesTheShippedFile) {
  const auto image = vorn::build_boot_image(nonzero_bytes(0x79D7DF));
  EXPECT_EQ(image.size(), 7989628u);
  EXPECT_EQ(le(image, 32, 4), 0x79E8B4u);
  // 0x1000 + 0x79D7DF = 0x79E7DF is the first byte behind the loader, here the only byte of fill;
  // the one before it is the loader's last.
  EXPECT_EQ(image.at(0x79E7DF), 0);
  EXPECT_NE(image.at(0x79E7DE), 0);
}

TEST(BootImageReader, LlvmReadelfReadsWithoutWarnings) {
  for (const size_t size : {1, 4, 5, 300}) {
    SCOPED_TRACE("S = " + std::to_string(size));
    expect_readelf_reads_cleanly(vorn::build_boot_image(nonzero_bytes(size)));
  }
}

TEST(BootImageReader, ComposedImageOfTheRealLoader) {
  const auto kernel = vorn::test::random_data(6000, 7);
  const auto composed = vorn::compose_kernel(kernel, vorn::pack_options{});
  ASSERT_TRUE(composed.warnings.empty());

  const auto& loader_bin = composed.loader_bin;
  expect_boot_image(composed.image, loader_bin, static_cast<uint32_t>((0x1000 + loader_bin.size() + 3) & ~size_t{3}));
  expect_readelf_reads_cleanly(composed.image);

  // loader.bin is the linked loader's segment, and ends with the packed kernel.
  EXPECT_EQ(vorn::read_single_load_segment(composed.loader_elf, "loader.elf").bytes, loader_bin);
  // Packing the same kernel with the same options again must give the same bytes for this
  // comparison to hold. The length check keeps the backward comparison within loader_bin.
  const auto stream = vorn::pack_kernel(kernel, vorn::pack_options{});
  ASSERT_LT(stream.size(), loader_bin.size());
  EXPECT_TRUE(std::equal(stream.rbegin(), stream.rend(), loader_bin.rbegin()));
  // The loader is linked for 0x82000000, although the image loads it at 0x80001000. With S = 7000
  // and a stream of 4000 bytes, the symbol would be 0x82000000 + 3000.
  EXPECT_EQ(vorn::find_elf_symbol(composed.loader_elf, "packed_stream"),
            0x82000000u + loader_bin.size() - stream.size());

  // The link script and the tools derive the same map from S.
  const auto map = vorn::derive_memory_map(static_cast<uint32_t>(loader_bin.size()));
  EXPECT_EQ(vorn::find_elf_symbol(composed.loader_elf, "loader_image_end"), map.image_end);
  EXPECT_EQ(vorn::find_elf_symbol(composed.loader_elf, "bss_start"), map.bss_start);
  EXPECT_EQ(vorn::find_elf_symbol(composed.loader_elf, "bss_end"), map.bss_end);
  EXPECT_EQ(vorn::find_elf_symbol(composed.loader_elf, "stack_top"), map.stack_top);
}

}  // namespace
