// lzma-bench [--rounds N] STREAM...
// Decodes each LZMA-alone stream from memory to memory, several rounds, with the loader's decoder
// and with liblzma's raw decoder given the known size, and prints the output rate of both.
#include <getopt.h>
#include <lzma.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "lzma_decoder.h"
#include "memory_map.h"

namespace {

// One stream split into its header values and payload. Values from read_stream keep lc below 9 and
// lp and pb below 5.
struct packed_file {
  uint32_t lc, lp, pb, dict_size, size;
  std::vector<uint8_t> data;  // the range-coded bytes after the header
};

// Takes the header apart by offset: the properties byte at 0, the dictionary size at 1 to 4, the
// uncompressed size at 5 to 12, and the payload from 13 on. Throws with the path in the message
// when a check fails.
packed_file read_stream(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error(path + ": cannot open");
  }
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  if (bytes.size() < 13) {
    throw std::runtime_error(path + ": shorter than the 13-byte header");
  }
  // Properties pack as (pb * 5 + lp) * 9 + lc, so 9 * 5 * 5 = 225 is the first value out of range.
  if (bytes[0] >= 225) {
    throw std::runtime_error(path + ": properties byte " + std::to_string(bytes[0]) + " is 225 or more");
  }
  // Reads count bytes as a little-endian number, highest byte first so that each shift makes room
  // for the next lower one.
  auto le = [&bytes](size_t at, int count) {
    uint64_t v = 0;
    for (int i = count - 1; i >= 0; --i) {
      v = (v << 8) | bytes[at + i];
    }
    return v;
  };
  const uint64_t size = le(5, 8);
  // A header that leaves the size unknown has all 64 bits set, so it is refused here too; both
  // decoders are run with a known size.
  if (size > UINT32_MAX) {
    throw std::runtime_error(path + ": uncompressed size not stated or beyond 32 bits");
  }
  // For a properties byte of 93, lc is 93 % 9 = 3, lp is 10 % 5 = 0 and pb is 93 / 45 = 2.
  return {bytes[0] % 9u,
          bytes[0] / 9u % 5,
          bytes[0] / 45u,
          static_cast<uint32_t>(le(1, 4)),
          static_cast<uint32_t>(size),
          std::vector<uint8_t>(bytes.begin() + 13, bytes.end())};
}

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

// Sorts its own copy, so the caller's order is kept. An even count yields the upper of the two
// middle values, and v must not be empty.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

bool decode_vorn(const packed_file& f, std::span<uint8_t> out, std::span<uint32_t> cells) {
  return vorn::lzma_decode(f.data.data(), static_cast<uint32_t>(f.data.size()), out.data(), f.size,
                           cells.data(), f.lc, f.lp, f.pb) == vorn::lzma_ok;
}

// nullopt when liblzma does not take these properties.
std::optional<bool> decode_liblzma(const packed_file& f, std::span<uint8_t> out) {
  lzma_options_lzma options{};
  options.lc = f.lc;
  options.lp = f.lp;
  options.pb = f.pb;
  // A header may state a dictionary below liblzma's minimum; 0, for instance, becomes 4096.
  options.dict_size = std::max<uint32_t>(f.dict_size, LZMA_DICT_SIZE_MIN);
  // The raw payload carries no size of its own, so LZMA1EXT is told where the output ends. The
  // zeroed ext_flags leave an end marker disallowed.
  lzma_set_ext_size(options, f.size);
  const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream s = LZMA_STREAM_INIT;
  if (lzma_raw_decoder(&s, filters) != LZMA_OK) {
    lzma_end(&s);
    return std::nullopt;
  }
  s.next_in = f.data.data();
  s.avail_in = f.data.size();
  s.next_out = out.data();
  s.avail_out = out.size();
  // All input and the full output room are supplied up front, so one call with LZMA_FINISH has to
  // reach the stream's end; any other result counts as failure.
  const lzma_ret ret = lzma_code(&s, LZMA_FINISH);
  const bool ok = ret == LZMA_STREAM_END && s.total_out == f.size;
  lzma_end(&s);
  return ok;
}

// Times both decoders in alternation on one stream and throws on the first error, so rates are
// printed only after every round has succeeded and the outputs have been compared.
void bench(const std::string& path, int rounds) {
  const packed_file f = read_stream(path);
  // Both outputs are touched before timing, so that neither pays for first-touch page faults.
  std::vector<uint8_t> ours(f.size, 0);
  std::vector<uint8_t> theirs(f.size, 0);
  // Allocated once outside the timed span and reused by every round; its size depends on lc and
  // lp.
  std::vector<uint32_t> cells(vorn::lzma_workspace_cells(f.lc, f.lp), 0);

  std::vector<double> ours_s;
  std::vector<double> theirs_s;
  bool liblzma_takes_it = true;
  for (int r = 0; r < rounds; ++r) {
    auto start = clock_type::now();
    if (!decode_vorn(f, ours, cells)) {
      throw std::runtime_error(path + ": the decoder reports a data error");
    }
    ours_s.push_back(seconds_since(start));

    if (liblzma_takes_it) {
      start = clock_type::now();
      const std::optional<bool> ok = decode_liblzma(f, theirs);
      // The clock stops before the result is examined. The span covers liblzma's setup, decoding
      // and lzma_end.
      const double s = seconds_since(start);
      if (!ok) {
        // Ends further attempts, and also keeps median from being called on an empty theirs_s
        // below.
        liblzma_takes_it = false;
      } else if (!*ok) {
        throw std::runtime_error(path + ": liblzma reports an error");
      } else {
        theirs_s.push_back(s);
      }
    }
  }
  // Compares what the last round left behind. Without liblzma's decoding, theirs would still hold
  // its initial zeros, so the comparison is skipped.
  if (liblzma_takes_it && ours != theirs) {
    throw std::runtime_error(path + ": the two decoders' outputs differ");
  }

  // Rates count uncompressed output in units of 10^6 bytes: 12,000,000 bytes in 0.5 s is 24 MB/s.
  const double mb = f.size / 1e6;
  std::printf("%s: %zu bytes -> %u bytes, lc %u lp %u pb %u, %d rounds (median)\n", path.c_str(),
              f.data.size() + 13, f.size, f.lc, f.lp, f.pb, rounds);
  const double ours_rate = mb / median(ours_s);
  std::printf("  vorn    %8.1f MB/s\n", ours_rate);
  if (liblzma_takes_it) {
    const double theirs_rate = mb / median(theirs_s);
    std::printf("  liblzma %8.1f MB/s\n", theirs_rate);
    std::printf("  ratio   %8.3f (vorn / liblzma)\n", ours_rate / theirs_rate);
  } else {
    std::printf("  liblzma does not take lc + lp above 4\n");
  }
}

void usage(FILE* to) {
  std::fprintf(to, "usage: lzma-bench [--rounds N] STREAM...\n");
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  static const option options[] = {{"rounds", required_argument, nullptr, 'r'},
                                   {"help", no_argument, nullptr, 'h'},
                                   {nullptr, 0, nullptr, 0}};
  for (int c; (c = getopt_long(argc, argv, "r:h", options, nullptr)) != -1;) {
    switch (c) {
      case 'r':
        rounds = std::atoi(optarg);
        // atoi returns 0 for text that does not start with a number, so this test catches that as
        // well. At least one round is needed for median.
        if (rounds < 1) {
          std::fprintf(stderr, "lzma-bench: --rounds needs a count of at least 1\n");
          usage(stderr);
          return 2;
        }
        break;
      case 'h':
        usage(stdout);
        return 0;
      default:
        usage(stderr);
        return 2;
    }
  }
  if (optind == argc) {
    usage(stderr);
    return 2;
  }
  try {
    // The first stream that throws ends the run with status 1, leaving later ones undecoded; usage
    // errors return 2.
    for (int i = optind; i < argc; ++i) {
      bench(argv[i], rounds);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lzma-bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
