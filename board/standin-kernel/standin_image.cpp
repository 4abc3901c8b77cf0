// standin-image: turns the linked stand-in kernel into the kernel image the loader unpacks: pads
// it to the requested size with kernel-like filler, stamps the size and the CRC-32 into it, and
// writes the raw image and, on request, a bootable ELF of it for direct boots on the board.
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "boot_image.h"
#include "file_io.h"
#include "kernel_image.h"
#include "numbers.h"
#include "output_set.h"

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

int run(int argc, char** argv) {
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

  const std::string input = argv[optind];
  vorn::output_set outputs;
  try {
    outputs.add_input(input);
    const auto image_out = outputs.add_output(output);
    const auto elf_out = elf_output.empty() ? std::nullopt : std::optional(outputs.add_output(elf_output));

    const std::vector<uint8_t> image = standin::make_kernel_image(
        vorn::read_file(input, vorn::kernel_room_limit), input, size, seed);
    outputs.write(image_out, image);
    if (elf_out) outputs.write(*elf_out, vorn::build_boot_image(image));
    outputs.commit();
  } catch (const vorn::same_path_error& error) {
    usage(error.what());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("standin-image: out of memory\n", stderr);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "standin-image: %s\n", error.what());
  } catch (...) {
    std::fputs("standin-image: failed for an unknown reason\n", stderr);
  }
  return 1;
}
