// The names the board's runs can use: --stop-at by symbol, and instruction counts by routine.
// They come from --symbols (the linked loader) or else from the image itself.
#pragma once

#include <cstdint>
#include <span>

#include "options.h"

namespace rk50 {

// Reads --symbols (throws image_error for a file that cannot be read or is not a 32-bit
// little-endian MIPS ELF file), resolves --stop-at (usage_error for neither a symbol nor an
// address) and gives the configuration its routines.
void apply_symbols(options& opts, std::span<const uint8_t> image);

}  // namespace rk50
