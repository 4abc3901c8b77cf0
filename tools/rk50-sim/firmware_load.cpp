/*
 * Turns the bytes of an ELF file into a segment and a plan for placing and entering it. Errors
 * from the shared readers are rethrown as image_error, so that the command line can report them as
 * a bad image; a refused placement is load_address_error when the caller chose the address.
 */
#include "firmware_load.h"

#include "file_io.h"
#include "numbers.h"
#include "ram_address.h"
#include "tool_error.h"

namespace rk50 {

namespace {

// Where the segment cannot go is the image's fault at its own address, the caller's at another.
[[noreturn]] void refuse_placement(bool address_given, const std::string& message) {
  if (address_given) throw load_address_error(message);
  throw image_error(message);
}

}  // namespace

std::vector<uint8_t> read_input(const std::string& path) {
  try {
    return vorn::read_file(path, vorn::ram_size);
  } catch (const vorn::tool_error& error) {
    throw image_error(error.what());
  }
}

load_plan plan_load(const vorn::elf_segment& segment, std::optional<uint32_t> load_address,
                    const std::string& name) {
  const auto why = [&name](const std::string& reason) { return name + ": " + reason; };
  if (segment.memsz == 0) throw image_error(why("its loadable segment is empty (0 bytes): nothing to enter"));
  // The first test keeps the subtraction from wrapping, and comparing the difference avoids an
  // overflowing end address. With vaddr 0x80001000 and memsz 0x200, entry 0x800011fc passes and
  // 0x80001200 is refused.
  if (segment.entry < segment.vaddr || segment.entry - segment.vaddr >= segment.memsz) {
    throw image_error(why("entry point " + vorn::hex(segment.entry) + " lies outside its segment"));
  }
  const bool given = load_address.has_value();
  const uint32_t address = load_address.value_or(segment.vaddr);
  if (address % 4 != 0) refuse_placement(given, why("load address " + vorn::hex(address) + " is not word-aligned"));
  const auto offset = ram_offset(address, segment.memsz);
  if (!offset) {
    refuse_placement(given, why("segment of " + std::to_string(segment.memsz) + " bytes at " + vorn::hex(address) +
                                " lies outside RAM (" + ram_text() + ")"));
  }
  // The entry keeps its distance from the segment's start: vaddr 0x80001000, entry 0x80001040 and
  // load address 0x80200000 give 0x80200040.
  const uint32_t entry = address + (segment.entry - segment.vaddr);
  // The load address is aligned by now, so a misaligned entry comes from the image, even when the
  // caller gave the address.
  if (entry % 4 != 0) throw image_error(why("entry point " + vorn::hex(entry) + " is not word-aligned"));
  return {address, entry, *offset, segment.memsz};
}

loadable_image read_loadable_image(std::span<const uint8_t> file, std::optional<uint32_t> load_address,
                                   const std::string& name) {
  loadable_image image;
  try {
    image.segment = vorn::read_single_load_segment(file, name);
  } catch (const vorn::tool_error& error) {
    throw image_error(error.what());
  }
  image.plan = plan_load(image.segment, load_address, name);
  return image;
}

}  // namespace rk50
