// lzma-fuzz-seeds DIR: writes a small seed corpus for lzma-decoder-fuzz into DIR (which must
// exist): liblzma streams of kernel-like, random and zero bytes, with and without end marker,
// over several properties and sizes, and a few written symbol by symbol, with every kind of
// symbol, for properties liblzma does not take. Every seed fits the run's -max_len.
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
  if (bytes.size() > vorn::fuzz::max_input || output_size > vorn::fuzz::max_output) {
    throw std::logic_error(path + ": larger than a fuzz input may be");
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) {
    throw std::runtime_error(path + ": cannot write");
  }
}

enum class content { kernel_like, random, zeros };

std::vector<uint8_t> make_content(content kind, size_t size, uint64_t seed) {
  switch (kind) {
    case content::kernel_like:
      return vorn::test::kernel_like_data(size, seed);
    case content::random:
      return vorn::test::random_data(size, seed);
    case content::zeros:
      break;
  }
  return std::vector<uint8_t>(size, 0);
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
      content kind;
      size_t size;
      bool end_marker;
    } const packed[] = {
        {1, 2, 2, content::kernel_like, 0, false},     {1, 2, 2, content::kernel_like, 1, false},
        {1, 2, 2, content::kernel_like, 3000, false},  {3, 0, 2, content::kernel_like, 5000, true},
        {0, 0, 0, content::kernel_like, 2000, false},  {4, 0, 4, content::kernel_like, 5000, true},
        {0, 4, 1, content::kernel_like, 4000, false},  {2, 2, 3, content::kernel_like, 5000, false},
        {1, 2, 2, content::random, 1500, false},       {0, 0, 0, content::zeros, 300000, false},
        {3, 0, 2, content::zeros, 1u << 20, true},
    };
    int index = 0;
    for (const auto& p : packed) {
      // The size asked for, or less where its stream would not fit a fuzz input.
      for (size_t size = p.size;; size = size * 3 / 4) {
        const std::vector<uint8_t> data = make_content(p.kind, size, p.size + 3);
        const std::vector<uint8_t> stream =
            liblzma_encode(data, {{p.lc, p.lp, p.pb, 1u << 16}, p.end_marker, 6});
        if (vorn::fuzz::header_bytes + stream.size() <= vorn::fuzz::max_input) {
          write_seed(dir, index++, p.lc, p.lp, p.pb, static_cast<uint32_t>(data.size()), stream);
          break;
        }
      }
    }
    // Properties liblzma does not take, and every kind of symbol, written one by one.
    for (const uint32_t lc : {5u, 8u}) {
      lzma_stream_writer w(lc, 4, 4);
      w.literals(vorn::test::random_data(64, lc));
      w.match(17, 40);
      w.literal(3);
      w.rep_match(1, 12);
      w.short_rep();
      w.match(100, 273);
      w.rep_match(2, 5);
      w.rep_match(3, 9);
      w.match(2, 20);
      w.rep_match(0, 100);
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
