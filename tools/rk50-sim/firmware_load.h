// The board's boot firmware as far as it checks an image: one loadable segment that lies in RAM
// where it is placed, holds something and is entered at a word-aligned address inside it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "elf_file.h"

namespace rk50 {

// An image the firmware cannot load or enter (the command line's exit status 65).
struct image_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A load address, given for an image, that the firmware cannot place its segment at: not
// word-aligned, or putting part of it outside RAM (the command line's usage error).
struct load_address_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An input of the run (IMAGE, --symbols) read whole, at most RAM's size; throws image_error
// "PATH: reason" for one that cannot be read.
std::vector<uint8_t> read_input(const std::string& path);

struct load_plan {
  uint32_t address;      // where the segment goes; the entry keeps its offset into the segment
  uint32_t entry;
  uint32_t ram_offset;   // the physical address of the segment's first byte
  uint32_t memory_size;  // the file's bytes, then zeros up to this size
};

// The plan for SEGMENT at LOAD_ADDRESS (default: its own address); throws image_error "NAME: why"
// for what is wrong with the segment itself, load_address_error "NAME: why" for LOAD_ADDRESS.
load_plan plan_load(const vorn::elf_segment& segment, std::optional<uint32_t> load_address,
                    const std::string& name);

// The segment of an ELF file and its plan; throws image_error for a file the firmware refuses,
// load_address_error as plan_load does.
struct loadable_image {
  vorn::elf_segment segment;
  load_plan plan;
};
loadable_image read_loadable_image(std::span<const uint8_t> file, std::optional<uint32_t> load_address,
                                   const std::string& name);

}  // namespace rk50
