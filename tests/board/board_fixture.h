// What the board tests share: the images the build made, composing new ones in the test run,
// and booting an image on the emulated board.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "board.h"
#include "compose.h"
#include "memory_map.h"

namespace board_test {

std::vector<uint8_t> file_bytes(const std::string& path);

// The default boot image (stand-in kernel of 12,105,328 bytes, default packing), its linked
// loader with symbols, and its stream; read once.
const std::vector<uint8_t>& default_image();
const std::vector<uint8_t>& default_loader_elf();
const std::vector<uint8_t>& default_stream();
const std::vector<uint8_t>& default_kernel();

// A symbol of a linked loader; fails the test when it is missing.
uint32_t symbol(std::span<const uint8_t> loader_elf, std::string_view name);

// Boot images composed in the test run, limits not enforced.
vorn::composed_image compose_stream(std::span<const uint8_t> stream);
// The loader without its boot_main, linked with a test program that brings its own.
vorn::composed_image compose_program(std::span<const uint8_t> stream, const std::string& program_object);

// The stand-in kernel padded to SIZE bytes (0: its linked size) and stamped.
std::vector<uint8_t> standin_kernel(uint64_t size, uint64_t seed = 1);

// Status as start-up leaves it: CU0 set, KSU, ERL, EXL and IE clear, every other bit as found.
constexpr uint32_t status_after_startup(uint32_t at_entry) {
  return (at_entry | vorn::mips::status_cu0 | vorn::mips::status_mode_bits) ^ vorn::mips::status_mode_bits;
}

struct boot {
  std::unique_ptr<rk50::board> board;
  rk50::run_result result;
};
// Loads IMAGE (any ELF the firmware accepts) on a fresh board and runs it.
boot run_image(std::span<const uint8_t> image, const rk50::board_config& config = {});
// The same for the default boot image.
boot run_default(const rk50::board_config& config = {});

// Test name of a parameter pair from testing::Combine over two tables of named cases.
struct pair_name {
  template <class Info>
  std::string operator()(const Info& info) const {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
  }
};

}  // namespace board_test
