/*
 * Turns argv into an options value in one pass of getopt_long, checking values as they are met and
 * throwing usage_error at the first bad one. Composite values are cut by split, and numbers go
 * through option_number, so one grammar and one wording of errors serve them all. Checks that need
 * more than the command line are left for later: --stop-at is kept as text here, and dump ranges
 * are not compared with RAM.
 */
#include "options.h"

#include <getopt.h>

#include "numbers.h"

namespace rk50 {

const char usage_text[] =
    "usage: rk50-sim IMAGE [--args A0,A1,A2,A3] [--load-address ADDR] [--status WORD]\n"
    "                [--ram-fill BYTE|random:SEED] [--uart-delay POLLS] [--max-instructions N]\n"
    "                [--stop-at SYMBOL|ADDR] [--run-kernel] [--check-writes] [--count-instructions]\n"
    "                [--symbols LINKED_ELF] [--dump ADDR:LENGTH:FILE] [--report FILE]\n"
    "       rk50-sim -h | --help\n";

namespace {

// Keeps empty parts, so "1,,3" gives three parts with an empty middle one, and an empty text gives
// one empty part. In the last round `at` is npos, and substr cuts the huge length down to what
// remains.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// The limit is enforced before the cast, so 0x100000000 is refused rather than cut to 0.
uint32_t word_option(const std::string& text, const char* option) {
  return static_cast<uint32_t>(option_number(text, UINT32_MAX, option));
}

}  // namespace

uint64_t option_number(const std::string& text, uint64_t max, const char* option) {
  const auto value = vorn::parse_number(text, max);
  if (!value) {
    throw usage_error(std::string(option) + ": '" + text + "' is not a number up to " + std::to_string(max) +
                      " (decimal, or hexadecimal with 0x)");
  }
  return *value;
}

options parse_options(int argc, char** argv) {
  // Long options are numbered from 256, beyond any character code, so none collides with 'h' or
  // with the '?' that getopt_long returns for an error.
  enum {
    opt_args = 256, opt_load, opt_status, opt_fill, opt_delay, opt_max, opt_stop, opt_run_kernel,
    opt_check_writes, opt_count, opt_symbols, opt_dump, opt_report
  };
  static const option table[] = {
      {"args", required_argument, nullptr, opt_args},
      {"load-address", required_argument, nullptr, opt_load},
      {"status", required_argument, nullptr, opt_status},
      {"ram-fill", required_argument, nullptr, opt_fill},
      {"uart-delay", required_argument, nullptr, opt_delay},
      {"max-instructions", required_argument, nullptr, opt_max},
      {"stop-at", required_argument, nullptr, opt_stop},
      {"run-kernel", no_argument, nullptr, opt_run_kernel},
      {"check-writes", no_argument, nullptr, opt_check_writes},
      {"count-instructions", no_argument, nullptr, opt_count},
      {"symbols", required_argument, nullptr, opt_symbols},
      {"dump", required_argument, nullptr, opt_dump},
      {"report", required_argument, nullptr, opt_report},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  options result;
  // 0, not 1: glibc then forgets where it stopped in a cluster of short options of an earlier
  // command line (-hx), whose characters may be gone.
  optind = 0;
  // Silences getopt's own messages; the default case below reports the failure as a usage_error
  // instead.
  opterr = 0;
  int c;
  while ((c = getopt_long(argc, argv, "h", table, nullptr)) != -1) {
    // optarg is null for an option without an argument, and a std::string must not be built from
    // null.
    const std::string value = optarg != nullptr ? optarg : "";
    switch (c) {
      case opt_args: {
        const auto parts = split(value, ',');
        if (parts.size() != 4) throw usage_error("--args: four words A0,A1,A2,A3 expected");
        for (size_t i = 0; i < 4; ++i) result.config.args[i] = word_option(parts[i], "--args");
        break;
      }
      case opt_load:
        result.config.load_address = word_option(value, "--load-address");
        // the rest of the check waits for the segment's size
        if (*result.config.load_address % 4 != 0) {
          throw usage_error("--load-address: " + value + " is not word-aligned");
        }
        break;
      case opt_status: result.config.status = word_option(value, "--status"); break;
      case opt_fill:
        // The prefix is 7 characters long, so random:42 leaves 42 as the seed, which may use all
        // 64 bits; a plain fill is one byte, at most 255.
        if (value.starts_with("random:")) {
          result.config.fill.random = true;
          result.config.fill.seed = option_number(value.substr(7), UINT64_MAX, "--ram-fill");
        } else {
          result.config.fill.byte = static_cast<uint8_t>(option_number(value, 0xFF, "--ram-fill"));
        }
        break;
      case opt_delay: result.config.uart_delay = word_option(value, "--uart-delay"); break;
      case opt_max:
        result.config.max_instructions = option_number(value, UINT64_MAX, "--max-instructions");
        if (result.config.max_instructions == 0) throw usage_error("--max-instructions: must be above 0");
        break;
      case opt_stop: result.stop_at = value; break;
      case opt_run_kernel: result.config.run_kernel = true; break;
      case opt_check_writes: result.config.check_writes = true; break;
      case opt_count: result.config.count_instructions = true; break;
      case opt_symbols:
        if (value.empty()) throw usage_error("--symbols: a file name expected");
        result.symbols = value;
        break;
      // Exactly three parts are needed, so a file name that itself holds a colon is refused.
      // Address and length only have to fit in 32 bits here; run_outputs compares the range with
      // RAM.
      case opt_dump: {
        const auto parts = split(value, ':');
        if (parts.size() != 3 || parts[2].empty()) throw usage_error("--dump: ADDR:LENGTH:FILE expected");
        result.dumps.push_back({word_option(parts[0], "--dump"), word_option(parts[1], "--dump"), parts[2]});
        break;
      }
      case opt_report:
        if (value.empty()) throw usage_error("--report: a file name expected");
        result.report = value;
        break;
      // Thrown at once, so help needs no IMAGE and later arguments go unread, but a bad option
      // before it is reported first.
      case 'h': throw help_requested{};
      default:
        throw usage_error(std::string("unknown or incomplete option '") + argv[optind - 1] + "'");
    }
  }
  // By default getopt_long moves operands behind the options, so IMAGE may stand before or after
  // them; what is left from optind on must be that one name.
  if (argc - optind != 1) throw usage_error("exactly one IMAGE expected");
  result.image = argv[optind];
  return result;
}

}  // namespace rk50
