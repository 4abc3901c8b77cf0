// lzma-fuzz-seeds DIR: writes a small seed corpus for lzma-decoder-fuzz into DIR (which must
// exist): liblzma streams with and without end marker over several properties and sizes, and a
// few written symbol by symbol for properties liblzma does not take.
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "liblzma_codec.h"
#include "lzma_fuzz_input.h"
#include "lzma_stream_writer.h"
#include "test_data.h"

namespace {

void write_seed(const std::string& dir, int index, uint32_t lc, uint32_t lp, uint32_t pb,
                uint32_t output_size, const std::vector<uint8_t>& stream) {
  std::vector<uint8_t> bytes{static_cast<uint8_t>(lc + 9 * (lp + 5 * pb)),
                             static_cast<uint8_t>(output_size), static_cast<uint8_t>(output_size >> 8),
                             static_cast<uint8_t>(output_size >> 16)};
  bytes.insert(bytes.end(), stream.begin(), stream.end());
  const std::string path = dir + "/seed-" + std::to_string(index);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) {
    throw std::runtime_error(path + ": cannot write");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: lzma-fuzz-seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  using namespace vorn::test;
  try {
    struct {
      uint32_t lc, lp, pb;
      size_t size;
      bool end_marker;
    } const packed[] = {
        {1, 2, 2, 0, false},  {1, 2, 2, 1, false},     {1, 2, 2, 3000, false},
        {3, 0, 2, 5000, true}, {0, 0, 0, 2000, false}, {4, 0, 4, 6000, true},
        {0, 4, 1, 4000, false}, {2, 2, 3, 20000, false},
    };
    int index = 0;
    for (const auto& p : packed) {
      const std::vector<uint8_t> data = kernel_like_data(p.size, p.size + 3);
      const std::vector<uint8_t> stream =
          liblzma_encode(data, {{p.lc, p.lp, p.pb, 1u << 16}, p.end_marker, 6});
      write_seed(dir, index++, p.lc, p.lp, p.pb, static_cast<uint32_t>(data.size()), stream);
    }
    for (const uint32_t lc : {5u, 8u}) {
      lzma_stream_writer w(lc, 4, 4);
      w.literals(vorn::test::random_data(64, lc));
      w.match(17, 40);
      w.literal(3);
      w.rep_match(1, 12);
      w.short_rep();
      w.match(100, 273);
      const auto produced = static_cast<uint32_t>(w.produced().size());
      write_seed(dir, index++, lc, 4, 4, produced, w.finish());
    }
    std::printf("lzma-fuzz-seeds: %d seeds in %s\n", index, dir.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lzma-fuzz-seeds: %s\n", e.what());
    return 1;
  }
  return 0;
}
