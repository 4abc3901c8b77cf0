/*
 * Checks dump ranges and output paths before the run, turning a tool_error from the output set
 * into a usage_error that begins with the option's name.
 */
#include "option_checks.h"

#include "numbers.h"
#include "ram_address.h"
#include "tool_error.h"

namespace rk50 {

namespace {

vorn::output_set::output_id declare(vorn::output_set& files, const std::string& path, const char* option) {
  try {
    return files.add_output(path);
  } catch (const vorn::tool_error& error) {
    // the same file as another output or an input, a directory, or no directory to hold it
    throw usage_error(std::string(option) + ": " + error.what());
  }
}

}  // namespace

run_outputs::run_outputs(const options& opts) {
  for (const auto& dump : opts.dumps) {
    if (!ram_offset(dump.address, dump.length)) {
      throw usage_error("--dump " + vorn::hex(dump.address) + ":" + std::to_string(dump.length) +
                        ": not all of it is RAM (" + ram_text() + " and " + vorn::hex(vorn::mips::kseg1_base) + ")");
    }
  }
  // The inputs go in first, so that an output naming the same file as IMAGE or the symbol file is
  // refused when it is declared.
  files.add_input(opts.image);
  if (!opts.symbols.empty()) files.add_input(opts.symbols);
  for (const auto& dump : opts.dumps) dumps.push_back(declare(files, dump.file, "--dump"));
  if (!opts.report.empty()) report = declare(files, opts.report, "--report");
}

}  // namespace rk50
