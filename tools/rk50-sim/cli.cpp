#include "cli.h"

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board.h"
#include "elf_file.h"
#include "file_io.h"
#include "memory_map.h"
#include "numbers.h"
#include "report.h"
#include "tool_error.h"

namespace rk50 {

namespace {

constexpr int exit_done = 0;
constexpr int exit_halt = 1;
constexpr int exit_usage = 2;
constexpr int exit_fault = 3;
constexpr int exit_bad_image = 65;

const char usage_text[] =
    "usage: rk50-sim IMAGE [--args A0,A1,A2,A3] [--load-address ADDR] [--status WORD]\n"
    "                [--ram-fill BYTE|random:SEED] [--uart-delay POLLS] [--max-instructions N]\n"
    "                [--stop-at SYMBOL|ADDR] [--run-kernel] [--check-writes] [--count-instructions]\n"
    "                [--symbols LINKED_ELF] [--dump ADDR:LENGTH:FILE] [--report FILE]\n"
    "       rk50-sim -h | --help\n";

struct usage_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// -h or --help: the usage goes to standard output and the run succeeds.
struct help_requested {};

uint64_t option_number(const std::string& text, uint64_t max, const char* what) {
  const auto value = vorn::parse_number(text, max);
  if (!value) {
    throw usage_error(std::string(what) + ": '" + text +
                      "' is not a number up to " + std::to_string(max) + " (decimal, or hexadecimal with 0x)");
  }
  return *value;
}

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

struct dump_request {
  uint32_t address;
  uint32_t length;
  std::string file;
};

struct options {
  std::string image;
  board_config config;
  std::string stop_at;
  std::string symbols;
  std::string report;
  std::vector<dump_request> dumps;
};

options parse(int argc, char** argv) {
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
  optind = 1;
  opterr = 0;
  int c;
  while ((c = getopt_long(argc, argv, "h", table, nullptr)) != -1) {
    const std::string value = optarg != nullptr ? optarg : "";
    switch (c) {
      case opt_args: {
        const auto parts = split(value, ',');
        if (parts.size() != 4) throw usage_error("--args: four words A0,A1,A2,A3 expected");
        for (size_t i = 0; i < 4; ++i) {
          result.config.args[i] = static_cast<uint32_t>(option_number(parts[i], 0xFFFFFFFFu, "--args"));
        }
        break;
      }
      case opt_load:
        result.config.load_address = static_cast<uint32_t>(option_number(value, 0xFFFFFFFFu, "--load-address"));
        break;
      case opt_status:
        result.config.status = static_cast<uint32_t>(option_number(value, 0xFFFFFFFFu, "--status"));
        break;
      case opt_fill:
        if (value.rfind("random:", 0) == 0) {
          result.config.fill.random = true;
          result.config.fill.seed = option_number(value.substr(7), UINT64_MAX, "--ram-fill");
        } else {
          result.config.fill.byte = static_cast<uint8_t>(option_number(value, 0xFF, "--ram-fill"));
        }
        break;
      case opt_delay:
        result.config.uart_delay = static_cast<uint32_t>(option_number(value, 0xFFFFFFFFu, "--uart-delay"));
        break;
      case opt_max:
        result.config.max_instructions = option_number(value, UINT64_MAX, "--max-instructions");
        if (result.config.max_instructions == 0) throw usage_error("--max-instructions: must be above 0");
        break;
      case opt_stop: result.stop_at = value; break;
      case opt_run_kernel: result.config.run_kernel = true; break;
      case opt_check_writes: result.config.check_writes = true; break;
      case opt_count: result.config.count_instructions = true; break;
      case opt_symbols: result.symbols = value; break;
      case opt_dump: {
        const auto parts = split(value, ':');
        if (parts.size() != 3 || parts[2].empty()) throw usage_error("--dump: ADDR:LENGTH:FILE expected");
        result.dumps.push_back({static_cast<uint32_t>(option_number(parts[0], 0xFFFFFFFFu, "--dump")),
                                static_cast<uint32_t>(option_number(parts[1], 0xFFFFFFFFu, "--dump")),
                                parts[2]});
        break;
      }
      case opt_report: result.report = value; break;
      case 'h': throw help_requested{};
      default:
        throw usage_error(std::string("unknown or incomplete option '") + argv[optind - 1] + "'");
    }
  }
  if (argc - optind != 1) throw usage_error("exactly one IMAGE expected");
  result.image = argv[optind];
  return result;
}

// Symbols for --stop-at and the instruction counts: from --symbols, else from the image itself.
void apply_symbols(options& opts, const std::vector<uint8_t>& image) {
  std::vector<uint8_t> symbol_file;
  if (!opts.symbols.empty()) symbol_file = vorn::read_file(opts.symbols, vorn::ram_size);
  const std::span<const uint8_t> source = opts.symbols.empty() ? std::span<const uint8_t>(image)
                                                                : std::span<const uint8_t>(symbol_file);
  const auto symbols = vorn::read_elf_symbols(source);
  if (!opts.stop_at.empty()) {
    const auto named = vorn::find_elf_symbol(source, opts.stop_at);
    if (named) {
      opts.config.stop_at = *named;
    } else {
      try {
        opts.config.stop_at = static_cast<uint32_t>(option_number(opts.stop_at, 0xFFFFFFFFu, "--stop-at"));
      } catch (const usage_error&) {
        throw usage_error("--stop-at: no symbol '" + opts.stop_at + "' and not an address");
      }
    }
  }
  if (const auto stream = vorn::find_elf_symbol(source, "packed_stream");
      stream && *stream >= vorn::loader_link_address) {
    opts.config.code_size = *stream - vorn::loader_link_address;
  }
  for (const auto& symbol : symbols) {
    if (symbol.function && symbol.size > 0) {
      opts.config.ranges.push_back({symbol.name, symbol.value, symbol.value + symbol.size});
    }
  }
}

int exit_status(outcome how) {
  switch (how) {
    case outcome::handoff:
    case outcome::kernel_done:
    case outcome::stopped: return exit_done;
    case outcome::halt: return exit_halt;
    case outcome::fault:
    case outcome::limit: return exit_fault;
  }
  return exit_fault;
}

}  // namespace

int run_cli(int argc, char** argv) {
  options opts;
  try {
    opts = parse(argc, argv);
  } catch (const help_requested&) {
    std::fputs(usage_text, stdout);
    return exit_done;
  } catch (const usage_error& error) {
    std::fprintf(stderr, "rk50-sim: %s\n", error.what());
    std::fputs(usage_text, stderr);
    return exit_usage;
  }

  std::vector<uint8_t> image;
  try {
    image = vorn::read_file(opts.image, vorn::ram_size);
  } catch (const vorn::tool_error& error) {
    std::fprintf(stderr, "rk50-sim: %s\n", error.what());
    return exit_bad_image;
  }

  try {
    apply_symbols(opts, image);
  } catch (const usage_error& error) {
    std::fprintf(stderr, "rk50-sim: %s\n", error.what());
    return exit_usage;
  } catch (const vorn::tool_error& error) {
    std::fprintf(stderr, "rk50-sim: %s\n", error.what());
    return exit_usage;
  }

  opts.config.console_sink = [](char byte) {
    std::fputc(byte, stdout);
    if (byte == '\n') std::fflush(stdout);
  };
  try {
    board machine(opts.config);
    machine.load_image(image, opts.image);
    const run_result result = machine.run();
    std::fflush(stdout);

    if (result.how == outcome::fault) {
      std::fprintf(stderr, "rk50-sim: fault: %s\n", result.fault.c_str());
    } else if (result.how == outcome::limit) {
      std::fprintf(stderr, "rk50-sim: instruction limit reached at 0x%08x\n", result.pc);
    }
    for (const auto& dump : opts.dumps) {
      vorn::write_file_atomically(dump.file, machine.read_memory(dump.address, dump.length));
    }
    if (!opts.report.empty()) {
      const std::string json = report_json(machine, result, opts.config.count_instructions);
      vorn::write_file_atomically(opts.report, std::span(reinterpret_cast<const uint8_t*>(json.data()), json.size()));
    }
    return exit_status(result.how);
  } catch (const image_error& error) {
    std::fprintf(stderr, "rk50-sim: %s\n", error.what());
    return exit_bad_image;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "rk50-sim: %s\n", error.what());
    return exit_fault;
  }
}

}  // namespace rk50
