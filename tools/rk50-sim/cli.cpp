/*
 * Takes one run from the command line to an exit status. Options, outputs, image and symbols are
 * prepared first, and a failure there ends the program before a board exists. After the run come
 * the dumps and the report, and one commit for all of them. The outcome decides the exit status
 * once the outputs are committed.
 */
#include "cli.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "board.h"
#include "firmware_load.h"
#include "numbers.h"
#include "option_checks.h"
#include "options.h"
#include "report.h"
#include "symbols.h"
#include "tool_error.h"

namespace rk50 {

namespace {

int exit_status(outcome how) {
  switch (how) {
    case outcome::handoff:
    case outcome::kernel_done:
    case outcome::stopped: return exit_done;
    case outcome::halt: return exit_halt;
    case outcome::fault:
    case outcome::limit: return exit_fault;
  }
  // With no default case above, a compiler can warn about an outcome left out; a value outside the
  // enumeration ends here.
  return exit_fault;
}

int complain(const std::string& message, int status) {
  std::fprintf(stderr, "rk50-sim: %s\n", message.c_str());
  return status;
}

int usage(const std::string& message) {
  complain(message, exit_usage);
  std::fputs(usage_text, stderr);
  return exit_usage;
}

// The span borrows the characters, so the string must outlive its use.
std::span<const uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

int run_cli(int argc, char** argv) {
  options opts;
  // Declared outside the try block because the files are written and committed after the run, but
  // built only once the options are parsed.
  std::optional<run_outputs> outputs;
  std::vector<uint8_t> image;
  try {
    opts = parse_options(argc, argv);
    outputs.emplace(opts);
    image = read_input(opts.image);
    // Must come before the board is built, since the board takes its own copy of opts.config.
    apply_symbols(opts, image);
  } catch (const help_requested&) {
    std::fputs(usage_text, stdout);
    return exit_done;
  } catch (const usage_error& error) {
    return usage(error.what());
  } catch (const image_error& error) {
    return complain(error.what(), exit_bad_image);
  }

  // Flushing at each newline shows whole lines as they come, even when stdout is a pipe and would
  // be buffered.
  opts.config.console_sink = [](char byte) {
    std::fputc(byte, stdout);
    if (byte == '\n') std::fflush(stdout);
  };
  board machine(opts.config);
  try {
    machine.load_image(image, opts.image);
  } catch (const load_address_error& error) {
    return usage("--load-address: " + std::string(error.what()));
  } catch (const image_error& error) {
    return complain(error.what(), exit_bad_image);
  }
  image = {};
  const run_result result = machine.run();
  // Pushes out a last line without a newline, before the fault or limit message goes to stderr.
  std::fflush(stdout);

  if (result.how == outcome::fault) {
    std::fprintf(stderr, "rk50-sim: fault: %s\n", result.fault.c_str());
  } else if (result.how == outcome::limit) {
    std::fprintf(stderr, "rk50-sim: instruction limit reached at %s\n", vorn::hex(result.pc).c_str());
  }
  try {
    for (size_t i = 0; i < opts.dumps.size(); ++i) {
      // Dump requests and their output files are paired by index.
      const auto& dump = opts.dumps[i];
      outputs->files.write(outputs->dumps[i], machine.read_memory(dump.address, dump.length));
    }
    if (outputs->report) {
      const std::string json = report_json({result, machine.console(), machine.trace(), machine.uart_violations(),
                                            machine.write_violation_count(), machine.write_violations(),
                                            opts.config.count_instructions});
      outputs->files.write(*outputs->report, bytes_of(json));
    }
    // Reached only when the dumps and the report were written; a tool_error on the way skips the
    // commit.
    outputs->files.commit();
  } catch (const vorn::tool_error& error) {
    return complain(error.what(), exit_fault);
  }
  // A halt gives 1 even though its outputs were committed, while a failed output has already
  // returned 3, whatever the outcome.
  return exit_status(result.how);
}

}  // namespace rk50
