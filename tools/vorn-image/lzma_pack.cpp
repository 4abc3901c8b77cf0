#include "lzma_pack.h"

#include <lzma.h>

#include <string>

#include "lzma_header.h"
#include "tool_error.h"

namespace vorn {
namespace {

// Copying is deleted because two copies would both call lzma_end on the same internal state.
class encoder {
 public:
  encoder() = default;
  encoder(const encoder&) = delete;
  encoder& operator=(const encoder&) = delete;
  ~encoder() { lzma_end(&stream_); }
  lzma_stream* operator->() { return &stream_; }
  lzma_stream* get() { return &stream_; }

 private:
  lzma_stream stream_ = LZMA_STREAM_INIT;
};

std::string describe(const pack_options& options) {
  return "lc " + std::to_string(options.lc) + ", lp " + std::to_string(options.lp) + ", pb " +
         std::to_string(options.pb);
}

// liblzma's encoder refuses larger dictionaries (lz_encoder.c); lzma.h names only the minimum.
constexpr uint32_t liblzma_dict_size_max = (UINT32_C(1) << 30) + (UINT32_C(1) << 29);

std::string failure_text(lzma_ret ret) {
  switch (ret) {
    case LZMA_MEM_ERROR: return "cannot allocate memory";
    case LZMA_MEMLIMIT_ERROR: return "memory usage limit reached";
    case LZMA_OPTIONS_ERROR: return "options not supported";
    case LZMA_DATA_ERROR: return "data is corrupt";
    case LZMA_BUF_ERROR: return "no progress possible";
    case LZMA_PROG_ERROR: return "invalid arguments or state";
    case LZMA_FORMAT_ERROR: return "format not recognised";
    case LZMA_UNSUPPORTED_CHECK: return "integrity check not supported";
    default: return "unexpected result " + std::to_string(ret);
  }
}

}  // namespace

std::optional<std::string> pack_options_problem(const pack_options& options) {
  if (options.lc > 8 || options.lp > 4 || options.pb > 4) {
    return describe(options) + " give no stream properties byte below 225 (lc 0..8, lp 0..4, pb 0..4)";
  }
  if (options.lc + options.lp > LZMA_LCLP_MAX) {
    return describe(options) + ": liblzma's encoder allows lc + lp of at most " +
           std::to_string(LZMA_LCLP_MAX);
  }
  if (options.dict_size < LZMA_DICT_SIZE_MIN) {
    return "dictionary of " + std::to_string(options.dict_size) +
           " bytes is below liblzma's minimum of " + std::to_string(LZMA_DICT_SIZE_MIN);
  }
  if (options.dict_size > liblzma_dict_size_max) {
    return "dictionary of " + std::to_string(options.dict_size) +
           " bytes is above liblzma's maximum of " + std::to_string(liblzma_dict_size_max);
  }
  if (options.preset > 9) return "preset " + std::to_string(options.preset) + " is not one of 0..9";
  return std::nullopt;
}

std::vector<uint8_t> pack_kernel(std::span<const uint8_t> kernel, const pack_options& options) {
  if (const auto problem = pack_options_problem(options)) throw tool_error(*problem);

  lzma_options_lzma lzma{};
  if (lzma_lzma_preset(&lzma, options.preset)) {
    throw tool_error("liblzma has no preset " + std::to_string(options.preset));
  }
  lzma.lc = options.lc;
  lzma.lp = options.lp;
  lzma.pb = options.pb;
  lzma.dict_size = options.dict_size;
  // The extended filter with a known size and no flags leaves the end-of-stream marker out.
  lzma.ext_flags = 0;
  lzma_set_ext_size(lzma, kernel.size());
  const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &lzma}, {LZMA_VLI_UNKNOWN, nullptr}};

  encoder coder;
  if (const lzma_ret ret = lzma_raw_encoder(coder.get(), filters); ret != LZMA_OK) {
    throw tool_error("liblzma's encoder refused " + describe(options) + ", dictionary " +
                     std::to_string(options.dict_size) + " bytes, preset " +
                     std::to_string(options.preset) + ": " + failure_text(ret));
  }

  const auto header = encode_lzma_header(
      {static_cast<uint8_t>(options.lc + 9 * (options.lp + 5 * options.pb)), options.dict_size,
       kernel.size()});
  std::vector<uint8_t> out(header.begin(), header.end());
  out.resize(lzma_header_size + kernel.size() / 2 + 4096);

  size_t produced = lzma_header_size;
  coder->next_in = kernel.data();
  coder->avail_in = kernel.size();
  for (;;) {
    if (produced == out.size()) out.resize(out.size() * 2);
    coder->next_out = out.data() + produced;
    coder->avail_out = out.size() - produced;
    const lzma_ret ret = lzma_code(coder.get(), LZMA_FINISH);
    produced = out.size() - coder->avail_out;
    if (ret == LZMA_STREAM_END) break;
    if (ret != LZMA_OK) {
      throw tool_error("liblzma's encoder failed: " + failure_text(ret));
    }
  }
  out.resize(produced);
  return out;
}

}  // namespace vorn
