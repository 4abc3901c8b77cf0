#include "board_fixture.h"

#include <gtest/gtest.h>

#include "elf_file.h"
#include "file_io.h"
#include "kernel_image.h"
#include "memory_map.h"

namespace board_test {

std::vector<uint8_t> file_bytes(const std::string& path) { return vorn::read_file(path, vorn::ram_size); }

// The file is read on the first call, and the returned reference stays valid until the process
// exits.
const std::vector<uint8_t>& default_image() {
  static const auto bytes = file_bytes(VORN_BOOT_IMAGE);
  return bytes;
}

const std::vector<uint8_t>& default_loader_elf() {
  static const auto bytes = file_bytes(VORN_BOOT_LOADER_ELF);
  return bytes;
}

const std::vector<uint8_t>& default_stream() {
  static const auto bytes = file_bytes(VORN_BOOT_STREAM);
  return bytes;
}

const std::vector<uint8_t>& default_kernel() {
  static const auto bytes = file_bytes(VORN_STANDIN_KERNEL_BIN);
  return bytes;
}

// A missing name is recorded as a non-fatal failure, so the caller carries on with 0.
uint32_t symbol(std::span<const uint8_t> loader_elf, std::string_view name) {
  const auto value = vorn::find_elf_symbol(loader_elf, name);
  EXPECT_TRUE(value.has_value()) << "no symbol " << name;
  return value.value_or(0);
}

vorn::composed_image compose_stream(std::span<const uint8_t> stream) {
  vorn::compose_options options;
  options.allow_invalid = true;
  return vorn::compose_image(stream, options);
}

// The program's object goes in after the loader's own objects, which leave out boot_main so that
// it is defined once.
vorn::composed_image compose_program(std::span<const uint8_t> stream, const std::string& program_object) {
  vorn::compose_options options;
  options.allow_invalid = true;
  options.objects = vorn::loader_objects_without_main();
  options.objects.push_back(program_object);
  return vorn::compose_image(stream, options);
}

std::vector<uint8_t> standin_kernel(uint64_t size, uint64_t seed) {
  static const auto linked = file_bytes(VORN_STANDIN_ELF);
  return standin::make_kernel_image(linked, VORN_STANDIN_ELF, size, seed);
}

// The board is returned along with the result because tests read its console, RAM and trace after
// the run.
boot run_image(std::span<const uint8_t> image, const rk50::board_config& config) {
  boot result{std::make_unique<rk50::board>(config), {}};
  result.board->load_image(image, "test image");
  result.result = result.board->run();
  return result;
}

boot run_default(const rk50::board_config& config) { return run_image(default_image(), config); }

}  // namespace board_test

