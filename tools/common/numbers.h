// Numbers on the host tools' command lines and in their messages: one grammar to read them,
// one form to show them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

// Decimal digits, or hexadecimal digits after "0x" (or "0X"); nothing else, no sign and no
// spaces, so that "010" is ten. Empty when TEXT is not such a number or lies above MAX.
std::optional<uint64_t> parse_number(std::string_view text, uint64_t max = UINT64_MAX);

// "0x" and at least eight lower-case hexadecimal digits.
std::string hex(uint64_t value);

}  // namespace vorn
