// The exceptions of the emulated processor: Unicorn's numbers for them, the code the processor
// writes into Cause.ExcCode, the name of each, and whether it is raised while its instruction is
// translated.
#pragma once

#include <cstdint>
#include <optional>

namespace rk50 {

struct mips_exception {
  uint32_t number;                     // Unicorn's (QEMU's) exception number
  std::optional<uint32_t> cause_code;  // Cause.ExcCode; none for resets and debug exceptions
  const char* name;
  // Raised while translating (a reserved instruction, a break, ...): the instruction ends its
  // translation block. The others come from inside a block, at run time.
  bool when_translated;
};

// The exception Unicorn reports as NUMBER; an unknown number gets a description of its own.
mips_exception describe_exception(uint32_t number);

}  // namespace rk50
