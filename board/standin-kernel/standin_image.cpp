// standin-image: turns the linked stand-in kernel into the kernel image the loader unpacks: pads
// it to the requested size with kernel-like filler, stamps the size and the CRC-32 into it, and
// writes the raw image and, on request, a bootable ELF of it for direct boots on the board.
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "boot_image.h"
#include "elf_file.h"
#include "file_io.h"
#include "kernel_like_data.h"
#include "memory_map.h"
#include "standin_stamp.h"
#include "tool_error.h"

namespace {

[[noreturn]] void usage(const char* message) {
  std::fprintf(stderr,
               "standin-image: %s\n"
               "usage: standin-image KERNEL_ELF -o IMAGE [--size BYTES] [--elf FILE] [--seed N]\n",
               message);
  std::exit(2);
}

uint64_t parse_number(const char* text, const char* what) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, 0);
  if (errno != 0 || end == text || *end != '\0') usage((std::string("bad ") + what + ": " + text).c_str());
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output, elf_output;
  uint64_t size = 0;
  uint64_t seed = 1;
  static const option options[] = {{"output", required_argument, nullptr, 'o'},
                                   {"size", required_argument, nullptr, 's'},
                                   {"elf", required_argument, nullptr, 'e'},
                                   {"seed", required_argument, nullptr, 'r'},
                                   {nullptr, 0, nullptr, 0}};
  for (int c; (c = getopt_long(argc, argv, "o:", options, nullptr)) != -1;) {
    switch (c) {
      case 'o': output = optarg; break;
      case 's': size = parse_number(optarg, "size"); break;
      case 'e': elf_output = optarg; break;
      case 'r': seed = parse_number(optarg, "seed"); break;
      default: usage("unknown option");
    }
  }
  if (optind + 1 != argc) usage("expected one KERNEL_ELF");
  if (output.empty()) usage("missing -o IMAGE");

  try {
    const std::string input = argv[optind];
    const std::vector<uint8_t> file = vorn::read_file(input);
    const vorn::elf_segment segment = vorn::read_single_load_segment(file, input);
    if (segment.vaddr != vorn::kernel_load_address)
      throw vorn::tool_error(input + ": not linked at the kernel load address 0x80001000");
    const auto stamp_address = vorn::find_elf_symbol(file, "standin_stamp");
    if (!stamp_address) throw vorn::tool_error(input + ": no symbol standin_stamp");

    std::vector<uint8_t> image = segment.bytes;
    if (size == 0) size = image.size();
    if (size < image.size() || size > vorn::kernel_room)
      throw vorn::tool_error("size " + std::to_string(size) + " outside " + std::to_string(image.size()) +
                             ".." + std::to_string(vorn::kernel_room) + " bytes");
    const size_t code_size = image.size();
    image.resize(size);
    standin::fill_kernel_like(std::span(image).subspan(code_size), seed);
    standin::stamp_image(image, *stamp_address - vorn::kernel_load_address);

    vorn::write_file_atomically(output, image);
    if (!elf_output.empty()) vorn::write_file_atomically(elf_output, vorn::build_boot_image(image));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "standin-image: %s\n", error.what());
    return 1;
  }
  return 0;
}
