#include "option_checks.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "numbers.h"
#include "ram_address.h"

namespace rk50 {

namespace {

struct named_path {
  std::string path;
  std::string role;  // the option or operand that names it
};

// The same file: the same path once relative parts and symbolic links are resolved, or the same
// existing file under another name.
bool same_file(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code error_a, error_b;
  const fs::path canonical_a = fs::weakly_canonical(fs::absolute(a), error_a);
  const fs::path canonical_b = fs::weakly_canonical(fs::absolute(b), error_b);
  if (!error_a && !error_b && canonical_a == canonical_b) return true;
  struct stat info_a {}, info_b {};
  return ::stat(a.c_str(), &info_a) == 0 && ::stat(b.c_str(), &info_b) == 0 && info_a.st_dev == info_b.st_dev &&
         info_a.st_ino == info_b.st_ino;
}

void check_place(const named_path& output) {
  namespace fs = std::filesystem;
  const fs::path path(output.path);
  std::error_code error;
  if (fs::is_directory(path, error)) throw usage_error(output.role + " " + output.path + ": is a directory");
  const fs::path directory = path.has_parent_path() ? path.parent_path() : fs::path(".");
  if (!fs::exists(directory, error)) {
    throw usage_error(output.role + " " + output.path + ": no directory " + directory.string());
  }
  if (!fs::is_directory(directory, error)) {
    throw usage_error(output.role + " " + output.path + ": " + directory.string() + " is not a directory");
  }
}

}  // namespace

void check_outputs(const options& opts) {
  for (const auto& dump : opts.dumps) {
    if (!ram_offset(dump.address, dump.length)) {
      throw usage_error("--dump " + vorn::hex(dump.address) + ":" + std::to_string(dump.length) +
                        ": not all of it is RAM (" + std::to_string(ram_bytes >> 20) + " MiB at " +
                        vorn::hex(vorn::mips::kseg0_base) + " and " + vorn::hex(vorn::mips::kseg1_base) + ")");
    }
  }

  std::vector<named_path> outputs;
  for (const auto& dump : opts.dumps) outputs.push_back({dump.file, "--dump"});
  if (!opts.report.empty()) outputs.push_back({opts.report, "--report"});
  std::vector<named_path> inputs{{opts.image, "IMAGE"}};
  if (!opts.symbols.empty()) inputs.push_back({opts.symbols, "--symbols"});

  for (size_t i = 0; i < outputs.size(); ++i) {
    check_place(outputs[i]);
    for (size_t j = 0; j < i; ++j) {
      if (same_file(outputs[i].path, outputs[j].path)) {
        throw usage_error(outputs[i].role + " " + outputs[i].path + ": the same file as " + outputs[j].role + " " +
                          outputs[j].path + "; every output needs a file of its own");
      }
    }
    for (const auto& input : inputs) {
      if (same_file(outputs[i].path, input.path)) {
        throw usage_error(outputs[i].role + " " + outputs[i].path + ": the same file as the input " + input.role +
                          " " + input.path);
      }
    }
  }
}

}  // namespace rk50
