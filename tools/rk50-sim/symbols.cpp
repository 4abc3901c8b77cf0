#include "symbols.h"

#include <algorithm>

#include "elf_file.h"
#include "firmware_load.h"
#include "tool_error.h"

namespace rk50 {

void apply_symbols(options& opts, std::span<const uint8_t> image) {
  std::vector<uint8_t> symbol_file;
  if (!opts.symbols.empty()) {
    symbol_file = read_input(opts.symbols);
    try {
      vorn::check_mips_elf(symbol_file, opts.symbols);
    } catch (const vorn::tool_error& error) {
      throw image_error(error.what());
    }
  }
  const std::span<const uint8_t> source = opts.symbols.empty() ? image : std::span<const uint8_t>(symbol_file);
  const auto symbols = vorn::read_elf_symbols(source);
  if (!opts.stop_at.empty()) {
    const auto named = std::find_if(symbols.begin(), symbols.end(),
                                    [&](const vorn::elf_symbol& s) { return s.name == opts.stop_at; });
    if (named != symbols.end()) {
      opts.config.stop_at = named->value;
    } else {
      try {
        opts.config.stop_at = static_cast<uint32_t>(option_number(opts.stop_at, UINT32_MAX, "--stop-at"));
      } catch (const usage_error&) {
        throw usage_error("--stop-at: no symbol '" + opts.stop_at + "' and not an address");
      }
    }
  }
  for (const auto& symbol : symbols) {
    if (symbol.function && symbol.size > 0) {
      opts.config.ranges.push_back({symbol.name, symbol.value, symbol.value + symbol.size});
    }
  }
}

}  // namespace rk50
