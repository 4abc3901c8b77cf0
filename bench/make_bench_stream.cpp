// make-bench-stream OUT [--size BYTES] [--seed N]
// Writes the benchmark's input: kernel-like data (as large as the shipped kernel image unless
// told otherwise) packed into an LZMA-alone stream with lc 1, lp 2, pb 2, an 8 MiB dictionary,
// the true size in the header and no end marker. The same options give the same file.
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "liblzma_codec.h"
#include "test_data.h"

namespace {

constexpr size_t shipped_kernel_size = 12105328;

void usage(FILE* to) {
  std::fprintf(to, "usage: make-bench-stream OUT [--size BYTES] [--seed N]\n");
}

void write_file(const std::string& path, const std::vector<uint8_t>& header,
                const std::vector<uint8_t>& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!out.flush()) {
    throw std::runtime_error(path + ": cannot write");
  }
}

}  // namespace

int main(int argc, char** argv) {
  size_t size = shipped_kernel_size;
  uint64_t seed = 1;
  static const option options[] = {{"size", required_argument, nullptr, 's'},
                                   {"seed", required_argument, nullptr, 'e'},
                                   {"help", no_argument, nullptr, 'h'},
                                   {nullptr, 0, nullptr, 0}};
  for (int c; (c = getopt_long(argc, argv, "h", options, nullptr)) != -1;) {
    switch (c) {
      case 's':
        size = std::strtoull(optarg, nullptr, 0);
        break;
      case 'e':
        seed = std::strtoull(optarg, nullptr, 0);
        break;
      case 'h':
        usage(stdout);
        return 0;
      default:
        usage(stderr);
        return 2;
    }
  }
  if (optind + 1 != argc || size > UINT32_MAX) {
    usage(stderr);
    return 2;
  }
  const std::string path = argv[optind];
  try {
    const vorn::test::lzma_properties properties{1, 2, 2, 8u << 20};
    const std::vector<uint8_t> data = vorn::test::kernel_like_data(size, seed);
    const std::vector<uint8_t> packed = vorn::test::liblzma_encode(data, {properties, false, 6});
    write_file(path, vorn::test::lzma_alone_header(properties, data.size()), packed);
    std::printf("%s: %zu bytes packed to %zu (%.1f%%)\n", path.c_str(), data.size(),
                packed.size() + 13, 100.0 * static_cast<double>(packed.size() + 13) /
                                        static_cast<double>(data.size()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-bench-stream: %s\n", e.what());
    return 1;
  }
  return 0;
}
