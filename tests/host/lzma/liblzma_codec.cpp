/*
 * Runs liblzma's raw LZMA1 coder over whole buffers in memory, as a second implementation to
 * compare against. Encoding starts from a preset, replaces its properties and makes one lzma_code
 * call into a buffer sized beforehand. Decoding gives liblzma the exact output size first, so a
 * stream counts as good only if it ends right there. Encoder failures throw, while decoder
 * failures come back as an empty optional or false.
 */
#include "liblzma_codec.h"

#include <lzma.h>

#include <stdexcept>
#include <string>

namespace vorn::test {
namespace {

// LZMA_OK lands in the default too: an encoder that fills its buffer before finishing is reported
// as "liblzma code 0".
std::string lzma_reason(lzma_ret ret) {
  switch (ret) {
    case LZMA_MEM_ERROR:
      return "out of memory";
    case LZMA_OPTIONS_ERROR:
      return "unsupported options";
    case LZMA_DATA_ERROR:
      return "data error";
    case LZMA_BUF_ERROR:
      return "no progress possible";
    case LZMA_PROG_ERROR:
      return "programming error";
    default:
      return "liblzma code " + std::to_string(static_cast<int>(ret));
  }
}

// RAII for lzma_stream.
class stream_guard {
 public:
  stream_guard() = default;
  // A copy would share liblzma's internal state and free it twice.
  stream_guard(const stream_guard&) = delete;
  stream_guard& operator=(const stream_guard&) = delete;
  ~stream_guard() { lzma_end(&stream); }
  // The initialiser makes lzma_end valid even if coder set-up failed or never ran.
  lzma_stream stream = LZMA_STREAM_INIT;
};

lzma_options_lzma make_options(const lzma_properties& p, uint32_t preset) {
  lzma_options_lzma options{};
  // lzma_lzma_preset returns true on failure.
  if (lzma_lzma_preset(&options, preset)) {
    throw std::runtime_error("liblzma: unsupported preset " + std::to_string(preset));
  }
  // Set after the preset call, which writes these same fields.
  options.lc = p.lc;
  options.lp = p.lp;
  options.pb = p.pb;
  options.dict_size = p.dict_size;
  return options;
}

}  // namespace

std::vector<uint8_t> liblzma_encode(std::span<const uint8_t> data,
                                    const liblzma_encode_options& o) {
  lzma_options_lzma options = make_options(o.properties, o.preset);
  // The plain LZMA1 filter always ends with a marker; the extended one leaves it out unless asked.
  const lzma_filter filters[] = {
      {o.end_marker ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA1EXT, &options},
      {LZMA_VLI_UNKNOWN, nullptr},
  };
  stream_guard guard;
  lzma_ret ret = lzma_raw_encoder(&guard.stream, filters);
  if (ret != LZMA_OK) {
    throw std::runtime_error("liblzma encoder set-up: " + lzma_reason(ret));
  }
  // Half as much again leaves room for data that does not shrink, and the 4096 bytes cover tiny
  // input: empty data still gets 4096.
  std::vector<uint8_t> out(data.size() + data.size() / 2 + 4096);
  guard.stream.next_in = data.data();
  guard.stream.avail_in = data.size();
  guard.stream.next_out = out.data();
  guard.stream.avail_out = out.size();
  ret = lzma_code(&guard.stream, LZMA_FINISH);
  if (ret != LZMA_STREAM_END) {
    throw std::runtime_error("liblzma encoding: " + lzma_reason(ret));
  }
  out.resize(guard.stream.total_out);
  return out;
}

std::optional<std::vector<uint8_t>> liblzma_decode(std::span<const uint8_t> stream, uint64_t size,
                                                   const lzma_properties& p) {
  std::vector<uint8_t> out(size);
  if (!liblzma_decode_into(stream, out, p)) {
    return std::nullopt;
  }
  return out;
}

bool liblzma_decode_into(std::span<const uint8_t> stream, std::span<uint8_t> out,
                         const lzma_properties& p) {
  lzma_options_lzma options{};
  options.lc = p.lc;
  options.lp = p.lp;
  options.pb = p.pb;
  options.dict_size = p.dict_size;
  options.ext_flags = 0;
  // With the size known and no flag allowing a marker, the decoder ends at exactly this many
  // bytes.
  lzma_set_ext_size(options, out.size());
  const lzma_filter filters[] = {
      {LZMA_FILTER_LZMA1EXT, &options},
      {LZMA_VLI_UNKNOWN, nullptr},
  };
  stream_guard guard;
  if (lzma_raw_decoder(&guard.stream, filters) != LZMA_OK) {
    return false;
  }
  guard.stream.next_in = stream.data();
  guard.stream.avail_in = stream.size();
  guard.stream.next_out = out.data();
  guard.stream.avail_out = out.size();
  return lzma_code(&guard.stream, LZMA_FINISH) == LZMA_STREAM_END &&
         guard.stream.total_out == out.size();
}

std::vector<uint8_t> lzma_alone_header(const lzma_properties& p, uint64_t size) {
  std::vector<uint8_t> header;
  // The defaults lc 1, lp 2, pb 2 give 1 + 9 * (2 + 5 * 2) = 109.
  header.push_back(static_cast<uint8_t>(p.lc + 9 * (p.lp + 5 * p.pb)));
  // Little-endian, lowest byte first: 8 MiB is written as 00 00 80 00.
  for (int i = 0; i < 4; ++i) {
    header.push_back(static_cast<uint8_t>(p.dict_size >> (8 * i)));
  }
  for (int i = 0; i < 8; ++i) {
    header.push_back(static_cast<uint8_t>(size >> (8 * i)));
  }
  return header;
}

}  // namespace vorn::test
