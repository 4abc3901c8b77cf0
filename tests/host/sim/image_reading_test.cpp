// The firmware's reading of an image and rk50-sim's reading of --symbols, in process under the
// sanitizers: every file the firmware refuses gives image_error with the file's name and the
// reason; a load address that cannot hold the segment gives load_address_error; the symbols come
// from --symbols when it is given, else from the image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "elf_cases.h"
#include "firmware_load.h"
#include "options.h"
#include "symbols.h"
#include "test_support.h"

namespace {

using namespace sim_test;

// The load address a case's options ask for.
std::optional<uint32_t> load_address_of(const std::vector<std::string>& options) {
  const auto at = std::find(options.begin(), options.end(), "--load-address");
  // An empty result leaves the segment at the address the image itself gives. A case that does
  // list the option must put its value in the next element, which is read below.
  if (at == options.end()) return std::nullopt;
  return static_cast<uint32_t>(rk50::option_number(*(at + 1), UINT32_MAX, "--load-address"));
}

class Rk50SimImage : public ::testing::TestWithParam<refused_case> {};

// Each case starts from an image that would load and breaks it through mutate, so the refusal can
// be put down to that change or to the case's own load address.
TEST_P(Rk50SimImage, IsRefusedWithItsNameAndTheReason) {
  const auto& c = GetParam();
  auto file = good_elf();
  c.mutate(file);
  try {
    // The image is a buffer in memory and bad.elf is just the name to report, so no such file has
    // to exist. An exception of another type is not caught here and fails the test.
    rk50::read_loadable_image(file, load_address_of(c.options), "bad.elf");
    ADD_FAILURE() << "accepted";
  } catch (const rk50::image_error& error) {
    const std::string message = error.what();
    EXPECT_TRUE(message.starts_with("bad.elf: ")) << message;
    EXPECT_TRUE(contains(message, c.reason)) << "says why (" << c.reason << "): " << message;
  }
}

// The name field becomes the suffix of a googletest test name, so it has to be unique in the table
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sim, Rk50SimImage, ::testing::ValuesIn(refused_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The segment of 8 bytes, entered at its first byte, at its own address or at another.
TEST(Rk50SimLoadAddress, PlacesTheSegmentOrIsRefused) {
  enum class gives { plan, image_error, load_address_error };
  struct example {
    const char* what;
    uint32_t own_address;
    std::optional<uint32_t> load_address;
    gives result;
    uint32_t ram_offset = 0;   // of the plan
    const char* reason = "";   // a word of the refusal
  };
  // The segment is 8 bytes and RAM ends at offset 0x10000000: from 0x8FFFFFF8 it ends at
  // 0x90000000 and just fits, from 0x8FFFFFFC it would run 4 bytes over. KSEG1 address 0xA0002000
  // names the same RAM as 0x80002000, hence offset 0x2000. A bad address asked for gives
  // load_address_error, while a bad address in the image itself gives image_error.
  const example examples[] = {
      {"its own address", 0x80001000u, std::nullopt, gives::plan, 0x1000u},
      {"the last bytes of RAM", 0x80001000u, 0x8FFFFFF8u, gives::plan, 0x0FFFFFF8u},
      {"through KSEG1", 0x80001000u, 0xA0002000u, gives::plan, 0x2000u},
      {"from outside RAM into it", 0x00001000u, 0x82000000u, gives::plan, 0x02000000u},
      {"across the end of RAM", 0x80001000u, 0x8FFFFFFCu, gives::load_address_error, 0, "RAM"},
      {"in KUSEG", 0x80001000u, 0x1000u, gives::load_address_error, 0, "RAM"},
      {"in KSEG2", 0x80001000u, 0xC0000000u, gives::load_address_error, 0, "RAM"},
      {"not word-aligned", 0x80001000u, 0x82000002u, gives::load_address_error, 0, "word-aligned"},
      {"its own address not word-aligned", 0x80001002u, std::nullopt, gives::image_error, 0, "word-aligned"},
      {"its own address beyond RAM", 0x90000000u, std::nullopt, gives::image_error, 0, "RAM"},
  };
  for (const auto& e : examples) {
    SCOPED_TRACE(e.what);
    auto file = good_elf();
    place(file, e.own_address);
    try {
      const auto image = rk50::read_loadable_image(file, e.load_address, "image");
      EXPECT_EQ(e.result, gives::plan) << "placed at " << image.plan.address;
      EXPECT_EQ(image.plan.ram_offset, e.ram_offset);
      // The segment is entered at its first byte, so wherever it is placed the entry point must
      // move with it and equal the plan's address.
      EXPECT_EQ(image.plan.entry, image.plan.address) << "entered at the same offset";
    } catch (const rk50::load_address_error& error) {
      EXPECT_EQ(e.result, gives::load_address_error) << error.what();
      EXPECT_TRUE(contains(error.what(), e.reason)) << error.what();
    } catch (const rk50::image_error& error) {
      EXPECT_EQ(e.result, gives::image_error) << error.what();
      EXPECT_TRUE(contains(error.what(), e.reason)) << error.what();
    }
  }
}

// ---------------------------------------------------------------------------------------------
// --symbols and --stop-at. The halt loop's image names its start "startup" and its end
// "_binary_loader_bin_end"; the linked loader names its routines.

class Rk50SimSymbols : public ::testing::Test, protected vorn::test::tool_dir {
 protected:
  rk50::options with(const std::string& stop_at, const std::string& symbols = "") const {
    rk50::options opts;
    opts.stop_at = stop_at;
    opts.symbols = symbols;
    return opts;
  }
};

TEST_F(Rk50SimSymbols, StopAtBySymbolOrAddress) {
  write("halt.elf", good_elf());
  const auto image = good_elf();
  struct example {
    const char* what;
    rk50::options opts;
    uint32_t stop_at;
  };
  // The halt loop starts at 0x80001000 and is 8 bytes long, so its end symbol is 0x80001008.
  const example examples[] = {
      {"a symbol of the image", with("startup"), 0x80001000u},
      {"a symbol of --symbols", with("_binary_loader_bin_end", path("halt.elf")), 0x80001008u},
      {"an address", with("0x80001004"), 0x80001004u},
  };
  // Taken by value because apply_symbols writes the resolved address into the options it is given,
  // and the table is const.
  for (auto e : examples) {
    SCOPED_TRACE(e.what);
    rk50::apply_symbols(e.opts, image);
    EXPECT_EQ(e.opts.config.stop_at, e.stop_at);
    EXPECT_TRUE(e.opts.config.ranges.empty()) << "the image has no routines";
  }
  auto unknown = with("no_such_symbol");
  EXPECT_THROW(rk50::apply_symbols(unknown, image), rk50::usage_error);
}

TEST_F(Rk50SimSymbols, RoutinesOfTheLinkedLoader) {
  auto opts = with("boot_main", VORN_BOOT_LOADER_ELF);
  rk50::apply_symbols(opts, good_elf());
  // This check and the one on the iterator below are fatal because the lines after them
  // dereference both.
  ASSERT_TRUE(opts.config.stop_at);
  const auto& ranges = opts.config.ranges;
  const auto boot_main = std::find_if(ranges.begin(), ranges.end(), [](const auto& r) { return r.name == "boot_main"; });
  ASSERT_NE(boot_main, ranges.end());
  EXPECT_EQ(boot_main->begin, *opts.config.stop_at);
  EXPECT_LT(boot_main->begin, boot_main->end);
}

TEST_F(Rk50SimSymbols, SymbolsThatAreNoMipsElfFile) {
  write("text", {'n', 'o', 't', ' ', 'E', 'L', 'F', '\n'});
  auto x86 = good_elf();
  // Changing the machine field alone leaves the rest of the ELF header as it was, so the refusal
  // must come from the processor check and not from the format check.
  put16(x86, offsetof(Elf32_Ehdr, e_machine), EM_386);
  write("x86.elf", x86);
  struct example {
    const char* file;
    const char* reason;
  };
  // missing.elf is never written, so that row covers a file that cannot be opened; its reason is
  // the system's text for ENOENT.
  for (const auto& e : {example{"text", "not an ELF file"}, example{"x86.elf", "MIPS"},
                        example{"missing.elf", "No such file or directory"}}) {
    SCOPED_TRACE(e.file);
    auto opts = with("", path(e.file));
    try {
      rk50::apply_symbols(opts, good_elf());
      ADD_FAILURE() << "read";
    } catch (const rk50::image_error& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with(path(e.file) + ": ")) << error.what();
      EXPECT_TRUE(contains(error.what(), e.reason)) << error.what();
    }
  }
}

}  // namespace
