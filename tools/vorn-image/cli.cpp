#include "cli.h"

#include <getopt.h>

#include <cstdio>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "compose.h"
#include "file_io.h"
#include "image_limits.h"
#include "lzma_header.h"
#include "lzma_pack.h"
#include "memory_map.h"
#include "numbers.h"
#include "output_set.h"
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

// A type of its own lets vorn_image_main add the usage text and return 2 for these errors alone.
struct usage_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// -h or --help, anywhere: the usage goes to standard output and the run succeeds.
struct help_requested {};

// The values are separate bits so that one option row can name several commands: cmd_pack |
// cmd_compose is 5, which shares a bit with 1 and 4 but none with wrap's 2.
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
  return args;
}

// What each command needs, in the order a reader of the usage looks for it: inputs, options,
// then the output.
void check_arguments(unsigned cmd, const arguments& args) {
  const auto one_positional = [&](const char* what) {
    if (args.positional.size() != 1) {
      throw usage_error(std::string("expected one ") + what + ", got " +
                        std::to_string(args.positional.size()) + " arguments");
    }
  };
  switch (cmd) {
    case cmd_pack: one_positional("KERNEL"); break;
    case cmd_wrap: one_positional("LINKED_LOADER_ELF"); break;
    default:
      if (!args.positional.empty()) {
        throw usage_error("compose takes no argument '" + args.positional.front() + "'");
      }
      if (args.kernel.empty() == args.stream.empty()) {
        throw usage_error("compose needs exactly one of --kernel and --stream");
      }
      if (!args.stream.empty() && args.pack_options_given) {
        throw usage_error("pack options apply to --kernel only");
      }
      break;
  }
  if (const auto problem = pack_options_problem(args.pack)) throw usage_error(*problem);
  if (args.output.empty()) throw usage_error("no output file given (-o)");
}

void print_warnings(const std::vector<std::string>& warnings) {
  for (const auto& message : warnings) std::fprintf(stderr, "vorn-image: warning: %s\n", message.c_str());
}

std::optional<output_set::output_id> optional_output(output_set& outputs, const std::string& path) {
  if (path.empty()) return std::nullopt;
  return outputs.add_output(path);
}

// The limits that an input of BYTES bytes, opened as FILE, breaks.
using input_check = std::vector<std::string> (*)(const std::string& path, uint64_t bytes, const input_file& file);

std::vector<std::string> kernel_check(const std::string& path, uint64_t bytes, const input_file&) {
  return named_messages(path, check_kernel_size(bytes));
}

// Only a stream too large for any loader image, judged by its size and header; compose checks
// the rest.
std::vector<std::string> stream_check(const std::string&, uint64_t bytes, const input_file& file) {
  if (bytes <= kernel_room) return {};
  return check_stream_file(bytes, file.read_head(lzma_header_size));
}

// A kernel or stream that breaks a limit of CHECK is refused, a regular file by its size before
// it is read. --allow-invalid lets it through, up to the size of RAM, beyond which no image of it
// could be loaded at all.
std::vector<uint8_t> read_input(const std::string& path, bool allow_invalid, input_check check) {
  input_file file(path);
  if (allow_invalid) return file.read_all(ram_limit);
  const auto refuse_broken = [&](uint64_t bytes) {
    if (auto broken = check(path, bytes, file); !broken.empty()) throw limit_error(std::move(broken));
  };
  if (file.size()) refuse_broken(*file.size());
  std::vector<uint8_t> bytes = file.read_all(kernel_room_limit);
  // Again by what came: a FIFO's or device's size is known only now, and a file may have changed.
  refuse_broken(bytes.size());
  return bytes;
}

void run_pack(const arguments& args) {
  const std::string& path = args.positional.front();
  output_set outputs;
  outputs.add_input(path);
  const auto stream_out = outputs.add_output(args.output);

  const std::vector<uint8_t> kernel = read_input(path, false, kernel_check);
  outputs.write(stream_out, pack_kernel(kernel, args.pack));
  outputs.commit();
}

void run_wrap(const arguments& args) {
  const std::string& path = args.positional.front();
  output_set outputs;
  outputs.add_input(path);
  const auto image_out = outputs.add_output(args.output);
  const auto bin_out = optional_output(outputs, args.loader_bin);

  const wrapped_loader wrapped = wrap_loader(read_file(path, ram_limit), path);
  outputs.write(image_out, wrapped.image);
  if (bin_out) outputs.write(*bin_out, wrapped.loader_bin);
  outputs.commit();
}

void run_compose(const arguments& args) {
  output_set outputs;
  outputs.add_input(args.kernel.empty() ? args.stream : args.kernel);
  const auto image_out = outputs.add_output(args.output);
  const auto bin_out = optional_output(outputs, args.loader_bin);
  const auto elf_out = optional_output(outputs, args.loader_elf);

  compose_options options;
  options.allow_invalid = args.allow_invalid;
  const composed_image composed =
      args.kernel.empty()
          ? compose_image(read_input(args.stream, args.allow_invalid, stream_check), options)
          : compose_kernel(read_input(args.kernel, args.allow_invalid, kernel_check), args.pack, options,
                           args.kernel);
  print_warnings(composed.warnings);
  outputs.write(image_out, composed.image);
  if (bin_out) outputs.write(*bin_out, composed.loader_bin);
  if (elf_out) outputs.write(*elf_out, composed.loader_elf);
  outputs.commit();
}

}  // namespace

int vorn_image_main(int argc, char** argv) {
  const auto usage = [](const std::exception& error) {
    std::fprintf(stderr, "vorn-image: %s\n%s", error.what(), usage_text);
    return 2;
  };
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
    check_arguments(cmd, args);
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
    return usage(error);
  } catch (const same_path_error& error) {
    return usage(error);
  } catch (const limit_error& error) {
    for (const auto& message : error.violations) {
      std::fprintf(stderr, "vorn-image: %s\n", message.c_str());
    }
    return 1;
  } catch (const std::bad_alloc&) {
    std::fputs("vorn-image: out of memory\n", stderr);
    return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vorn-image: %s\n", error.what());
    return 1;
  } catch (...) {
    std::fputs("vorn-image: failed for an unknown reason\n", stderr);
    return 1;
  }
}

}  // namespace vorn
