#include "cli.h"

#include <getopt.h>

#include <charconv>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "compose.h"
#include "file_io.h"
#include "memory_map.h"
#include "image_limits.h"
#include "lzma_pack.h"
#include "numbers.h"
#include "tool_error.h"

namespace vorn {
namespace {

constexpr const char* usage_text =
    "usage: vorn-image pack KERNEL -o STREAM [--lc N] [--lp N] [--pb N] [--dict-size BYTES] "
    "[--preset 0-9]\n"
    "       vorn-image wrap LINKED_LOADER_ELF -o IMAGE [--loader-bin FILE]\n"
    "       vorn-image compose (--kernel FILE [pack options] | --stream FILE) -o IMAGE\n"
    "                          [--loader-bin FILE] [--loader-elf FILE] [--allow-invalid]\n"
    "       vorn-image -h | --help\n";

struct usage_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// -h or --help, anywhere: the usage goes to standard output and the run succeeds.
struct help_requested {};

enum command { cmd_pack = 1, cmd_wrap = 2, cmd_compose = 4 };

enum option_id : int {
  opt_output = 'o',
  opt_help = 'h',
  opt_lc = 256,
  opt_lp,
  opt_pb,
  opt_dict_size,
  opt_preset,
  opt_loader_bin,
  opt_loader_elf,
  opt_kernel,
  opt_stream,
  opt_allow_invalid,
};

struct option_row {
  const char* name;
  int has_arg;
  option_id id;
  unsigned commands;  // where the option belongs
};

constexpr option_row option_rows[] = {
    {"output", required_argument, opt_output, cmd_pack | cmd_wrap | cmd_compose},
    {"help", no_argument, opt_help, cmd_pack | cmd_wrap | cmd_compose},
    {"lc", required_argument, opt_lc, cmd_pack | cmd_compose},
    {"lp", required_argument, opt_lp, cmd_pack | cmd_compose},
    {"pb", required_argument, opt_pb, cmd_pack | cmd_compose},
    {"dict-size", required_argument, opt_dict_size, cmd_pack | cmd_compose},
    {"preset", required_argument, opt_preset, cmd_pack | cmd_compose},
    {"loader-bin", required_argument, opt_loader_bin, cmd_wrap | cmd_compose},
    {"loader-elf", required_argument, opt_loader_elf, cmd_compose},
    {"kernel", required_argument, opt_kernel, cmd_compose},
    {"stream", required_argument, opt_stream, cmd_compose},
    {"allow-invalid", no_argument, opt_allow_invalid, cmd_compose},
};

struct arguments {
  std::vector<std::string> positional;
  std::string output, loader_bin, loader_elf, kernel, stream;
  pack_options pack;
  bool pack_options_given = false;
  bool allow_invalid = false;
};

uint32_t option_number(const char* text, const char* option) {
  const auto value = vorn::parse_number(text, UINT32_MAX);
  if (!value) {
    throw usage_error(std::string("--") + option + " needs a number below 2^32 (decimal, or hexadecimal with 0x), not '" +
                      text + "'");
  }
  return static_cast<uint32_t>(*value);
}

arguments parse(unsigned cmd, int argc, char** argv) {
  std::vector<option> table;
  for (const auto& row : option_rows) {
    if ((row.commands & cmd) != 0) table.push_back({row.name, row.has_arg, nullptr, row.id});
  }
  table.push_back({nullptr, 0, nullptr, 0});

  arguments args;
  opterr = 0;
  optind = 1;
  for (;;) {
    int index = -1;
    const int id = getopt_long(argc, argv, ":o:h", table.data(), &index);
    if (id == -1) break;
    const char* value = optarg;
    const char* name = index >= 0 ? table[static_cast<size_t>(index)].name : "output";
    switch (id) {
      case opt_output: args.output = value; break;
      case opt_help: throw help_requested{};
      case opt_lc: args.pack.lc = option_number(value, name); args.pack_options_given = true; break;
      case opt_lp: args.pack.lp = option_number(value, name); args.pack_options_given = true; break;
      case opt_pb: args.pack.pb = option_number(value, name); args.pack_options_given = true; break;
      case opt_dict_size:
        args.pack.dict_size = option_number(value, name);
        args.pack_options_given = true;
        break;
      case opt_preset:
        args.pack.preset = option_number(value, name);
        if (args.pack.preset > 9) throw usage_error("--preset must be one of 0..9");
        args.pack_options_given = true;
        break;
      case opt_loader_bin: args.loader_bin = value; break;
      case opt_loader_elf: args.loader_elf = value; break;
      case opt_kernel: args.kernel = value; break;
      case opt_stream: args.stream = value; break;
      case opt_allow_invalid: args.allow_invalid = true; break;
      case ':': throw usage_error(std::string("option '") + argv[optind - 1] + "' needs a value");
      default: throw usage_error(std::string("unknown option '") + argv[optind - 1] + "'");
    }
  }
  for (int i = optind; i < argc; ++i) args.positional.emplace_back(argv[i]);
  if (args.output.empty()) throw usage_error("no output file given (-o)");
  return args;
}

std::string single_input(const arguments& args, const char* what) {
  if (args.positional.size() != 1) {
    throw usage_error(std::string("expected one ") + what + ", got " +
                      std::to_string(args.positional.size()) + " arguments");
  }
  return args.positional.front();
}

void print_warnings(const std::vector<std::string>& warnings) {
  for (const auto& message : warnings) std::fprintf(stderr, "vorn-image: warning: %s\n", message.c_str());
}

void run_pack(const arguments& args) {
  const std::string path = single_input(args, "KERNEL");
  const std::vector<uint8_t> kernel = read_file(path, ram_size);
  std::vector<std::string> unused;
  enforce_limits(check_kernel_size(kernel.size()), false, unused);
  write_file_atomically(args.output, pack_kernel(kernel, args.pack));
}

void run_wrap(const arguments& args) {
  const std::string path = single_input(args, "LINKED_LOADER_ELF");
  const wrapped_loader wrapped = wrap_loader(read_file(path, ram_size), path);
  write_file_atomically(args.output, wrapped.image);
  if (!args.loader_bin.empty()) write_file_atomically(args.loader_bin, wrapped.loader_bin);
}

void run_compose(const arguments& args) {
  if (!args.positional.empty()) {
    throw usage_error("compose takes no argument '" + args.positional.front() + "'");
  }
  if (args.kernel.empty() == args.stream.empty()) {
    throw usage_error("compose needs exactly one of --kernel and --stream");
  }
  if (!args.stream.empty() && args.pack_options_given) {
    throw usage_error("pack options apply to --kernel only");
  }

  compose_options options;
  options.allow_invalid = args.allow_invalid;
  const composed_image composed = args.kernel.empty()
                                      ? compose_image(read_file(args.stream, ram_size), options)
                                      : compose_kernel(read_file(args.kernel, ram_size), args.pack, options);
  print_warnings(composed.warnings);
  write_file_atomically(args.output, composed.image);
  if (!args.loader_bin.empty()) write_file_atomically(args.loader_bin, composed.loader_bin);
  if (!args.loader_elf.empty()) write_file_atomically(args.loader_elf, composed.loader_elf);
}

}  // namespace

int vorn_image_main(int argc, char** argv) {
  try {
    if (argc < 2) throw usage_error("no command given");
    const std::string_view name = argv[1];
    if (name == "-h" || name == "--help") throw help_requested{};
    const unsigned cmd = name == "pack"      ? cmd_pack
                         : name == "wrap"    ? cmd_wrap
                         : name == "compose" ? cmd_compose
                                             : 0;
    if (cmd == 0) throw usage_error("unknown command '" + std::string(name) + "'");
    const arguments args = parse(cmd, argc - 1, argv + 1);
    switch (cmd) {
      case cmd_pack: run_pack(args); break;
      case cmd_wrap: run_wrap(args); break;
      default: run_compose(args); break;
    }
    return 0;
  } catch (const help_requested&) {
    std::fputs(usage_text, stdout);
    return 0;
  } catch (const usage_error& error) {
    std::fprintf(stderr, "vorn-image: %s\n%s", error.what(), usage_text);
    return 2;
  } catch (const limit_error& error) {
    for (const auto& message : error.violations) {
      std::fprintf(stderr, "vorn-image: %s\n", message.c_str());
    }
    return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vorn-image: %s\n", error.what());
    return 1;
  }
}

}  // namespace vorn
