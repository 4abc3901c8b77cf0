// standin-image: turns the linked stand-in kernel into the kernel image the loader unpacks: pads
// it to the requested size with kernel-like filler, stamps the size and the CRC-32 into it, and
// writes the raw image and, on request, a bootable ELF of it for direct boots on the board.
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "boot_image.h"
#include "file_io.h"
#include "memory_map.h"
#include "kernel_image.h"
#include "numbers.h"

namespace {

const char usage_text[] =
    "usage: standin-image KERNEL_ELF -o IMAGE [--size BYTES] [--elf FILE] [--seed N]\n"
    "       standin-image -h | --help\n";

[[noreturn]] void usage(const std::string& message) {
  std::fprintf(stderr, "standin-image: %s\n%s", message.c_str(), usage_text);
  std::exit(2);
}

uint64_t option_number(const char* text, const char* what) {
  const auto value = vorn::parse_number(text);
  if (!value) usage(std::string("bad ") + what + " '" + text + "' (decimal, or hexadecimal with 0x)");
  return *value;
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
                                   {"help", no_argument, nullptr, 'h'},
                                   {nullptr, 0, nullptr, 0}};
  for (int c; (c = getopt_long(argc, argv, "o:h", options, nullptr)) != -1;) {
    switch (c) {
      case 'o': output = optarg; break;
      case 's': size = option_number(optarg, "size"); break;
      case 'e': elf_output = optarg; break;
      case 'r': seed = option_number(optarg, "seed"); break;
      case 'h': std::fputs(usage_text, stdout); return 0;
      default: usage("unknown option");
    }
  }
  if (optind + 1 != argc) usage("expected one KERNEL_ELF");
  if (output.empty()) usage("missing -o IMAGE");

  try {
    const std::string input = argv[optind];
    const std::vector<uint8_t> image = standin::make_kernel_image(vorn::read_file(input, vorn::kernel_room), input, size, seed);
    vorn::write_file_atomically(output, image);
    if (!elf_output.empty()) vorn::write_file_atomically(elf_output, vorn::build_boot_image(image));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "standin-image: %s\n", error.what());
    return 1;
  }
  return 0;
}
