// The stand-in kernel booted directly by the emulated board at 0x80001000, run to its own end:
// it prints its four arguments and whether the CRC-32 of its image matched the stamped one.
#include <elf.h>
#include <gtest/gtest.h>

#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "boot_image.h"

namespace {

constexpr uint32_t shipped_size = 12105328;

std::string arguments_line(const std::array<uint32_t, 4>& args) {
  char text[128];
  std::snprintf(text, sizeof text,
                "Stand-in kernel: a0=%08" PRIx32 " a1=%08" PRIx32 " a2=%08" PRIx32 " a3=%08" PRIx32 "\r\n",
                args[0], args[1], args[2], args[3]);
  return text;
}
const std::string crc_matched = "Stand-in kernel: image CRC matched\r\n";
const std::string crc_not_matched = "Stand-in kernel: image CRC did not match\r\n";

// The kernel image inside a loadable ELF: where its bytes lie in the file.
struct kernel_elf {
  std::vector<uint8_t> file;
  size_t image_offset = 0;  // file offset of the kernel's first byte
  size_t image_size = 0;
};

kernel_elf with_image_place(std::vector<uint8_t> file) {
  kernel_elf elf{std::move(file)};
  Elf32_Ehdr header;
  EXPECT_GE(elf.file.size(), sizeof header);
  if (elf.file.size() < sizeof header) return elf;
  std::memcpy(&header, elf.file.data(), sizeof header);
  Elf32_Phdr segment;
  EXPECT_GE(elf.file.size(), header.e_phoff + sizeof segment);
  if (elf.file.size() < header.e_phoff + sizeof segment) return elf;
  std::memcpy(&segment, elf.file.data() + header.e_phoff, sizeof segment);
  EXPECT_EQ(segment.p_vaddr, 0x80001000u);
  EXPECT_EQ(header.e_entry, 0x80001000u);
  elf.image_offset = segment.p_offset;
  elf.image_size = segment.p_filesz;
  return elf;
}

// The build's ELF of the shipped size, and smaller ones made in the test run.
const kernel_elf& shipped_elf() {
  static const kernel_elf elf = with_image_place(board_test::file_bytes(VORN_STANDIN_DIRECT_ELF));
  return elf;
}
kernel_elf made_elf(uint64_t size) { return with_image_place(vorn::build_boot_image(board_test::standin_kernel(size))); }

uint32_t linked_size() {
  static const uint32_t size = static_cast<uint32_t>(board_test::standin_kernel(0).size());
  return size;
}

struct kernel_case {
  const char* name;
  uint64_t size;  // 0: the shipped ELF of the build
};
const kernel_case kernel_cases[] = {
    {"ShippedSizeFromTheBuild", 0},
    {"LinkedSizeMadeInTheTest", 1},
    {"SixtyFourKiBMadeInTheTest", 64 * 1024},
};

kernel_elf kernel_for(const kernel_case& k) {
  if (k.size == 0) return shipped_elf();
  return made_elf(k.size == 1 ? 0 : k.size);
}

struct args_case {
  const char* name;
  std::array<uint32_t, 4> args;
};
const args_case args_cases[] = {
    {"Zeros", {0, 0, 0, 0}},
    {"AllOnes", {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}},
    {"FirmwareDeviceTree", {0xFFFFFFFEu, 0x8FFF0000u, 0, 0}},
    {"Random", {0x3A94C1E7u, 0xC0FFEE11u, 0x00000001u, 0xABCDEF09u}},
};

rk50::board_config direct_boot(const std::array<uint32_t, 4>& args) {
  rk50::board_config config;
  config.args = args;
  config.run_kernel = true;
  config.fill = {.random = false, .byte = 0xA5};  // its data above the image is not zero to begin with
  return config;
}

void expect_kernel_done(const board_test::boot& boot) {
  EXPECT_EQ(boot.result.how, rk50::outcome::kernel_done)
      << rk50::outcome_name(boot.result.how) << " at 0x" << std::hex << boot.result.pc << ": " << boot.result.fault;
  EXPECT_TRUE(boot.board->uart_violations().empty())
      << boot.board->uart_violations().size() << " UART violations, the first: "
      << rk50::violation_name(boot.board->uart_violations().front().what);
}

class StandinKernelDirect : public ::testing::TestWithParam<std::tuple<kernel_case, args_case>> {};

TEST_P(StandinKernelDirect, PrintsItsArgumentsAndThatItsCrcMatched) {
  const auto& [kernel, args] = GetParam();
  const auto elf = kernel_for(kernel);
  if (kernel.size == 0) ASSERT_EQ(elf.image_size, shipped_size);
  const auto boot = board_test::run_image(elf.file, direct_boot(args.args));
  EXPECT_EQ(boot.board->console(), arguments_line(args.args) + crc_matched);
  expect_kernel_done(boot);
}

INSTANTIATE_TEST_SUITE_P(Standin, StandinKernelDirect,
                         ::testing::Combine(::testing::ValuesIn(kernel_cases), ::testing::ValuesIn(args_cases)),
                         board_test::pair_name{});

// One byte of the image changed, past the head and the kernel's own code: in the filler.
struct changed_byte_case {
  const char* name;
  size_t (*offset)(size_t image_size);  // image offset of the changed byte
  uint8_t flip;
};
const changed_byte_case changed_byte_cases[] = {
    {"FirstByteAfterTheCode", [](size_t) { return static_cast<size_t>(linked_size()); }, 0x01},
    {"Middle", [](size_t size) { return size / 2; }, 0x80},
    {"LastByte", [](size_t size) { return size - 1; }, 0xFF},
};

class StandinKernelChanged : public ::testing::TestWithParam<std::tuple<kernel_case, changed_byte_case>> {};

TEST_P(StandinKernelChanged, PrintsThatItsCrcDidNotMatch) {
  const auto& [kernel, change] = GetParam();
  auto elf = kernel_for(kernel);
  const size_t offset = change.offset(elf.image_size);
  ASSERT_GE(offset, static_cast<size_t>(linked_size())) << "past the head and the code";
  ASSERT_LT(offset, elf.image_size);
  elf.file[elf.image_offset + offset] ^= change.flip;

  const std::array<uint32_t, 4> args{0xFFFFFFFEu, 0x8FFF0000u, 0x12345678u, 0x9ABCDEF0u};
  const auto boot = board_test::run_image(elf.file, direct_boot(args));
  EXPECT_EQ(boot.board->console(), arguments_line(args) + crc_not_matched);
  expect_kernel_done(boot);
}

INSTANTIATE_TEST_SUITE_P(Standin, StandinKernelChanged,
                         ::testing::Combine(::testing::Values(kernel_cases[0], kernel_cases[2]),
                                            ::testing::ValuesIn(changed_byte_cases)),
                         board_test::pair_name{});

}  // namespace
