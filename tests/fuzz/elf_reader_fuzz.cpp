// libFuzzer target of the host tools' ELF reader (tools/common/elf_file.h), which reads every
// boot image, linked loader and kernel ELF that a user hands to vorn-image, standin-image or
// rk50-sim. Whatever the bytes, reading the single loadable segment either gives bytes that lie
// within the file or refuses with a tool_error naming the file, and reading the symbols reads
// nothing outside the file's tables. Any other exception, and any access beyond the input (which
// is copied to a buffer of its exact size), is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "elf_file.h"
#include "tool_error.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "elf-reader-fuzz: %s\n", what);
  std::abort();
}

constexpr std::string_view file_name = "fuzz.elf";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> file(data, data + size);
  try {
    const vorn::elf_segment segment = vorn::read_single_load_segment(file, std::string(file_name));
    if (segment.bytes.size() > segment.memsz) fail("a segment with more file bytes than memory");
    if (segment.bytes.size() > file.size()) fail("a segment larger than the file");
  } catch (const vorn::tool_error& error) {
    const std::string_view message = error.what();
    if (!message.starts_with(file_name) || !message.substr(file_name.size()).starts_with(": ") ||
        message.size() == file_name.size() + 2) {
      fail("a refusal that does not name the file and a reason");
    }
  }

  const std::vector<vorn::elf_symbol> symbols = vorn::read_elf_symbols(file);
  for (const auto& symbol : symbols) {
    if (symbol.name.empty()) fail("a symbol without a name");
  }
  return 0;
}
