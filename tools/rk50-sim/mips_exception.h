// The exceptions of the emulated processor: Unicorn's numbers for them, the code the processor
// writes into Cause.ExcCode and the name of each, and where within its translation block the
// instruction that raised it lies.
#pragma once

#include <cstdint>
#include <optional>

namespace rk50 {

// Where to look for the instruction that raised an exception. Unicorn does not tell: its program
// counter reads 0 in the exception hook. Exceptions found while translating end the block at
// their instruction; the others come from an instruction inside it, recognised by the exception.
enum class fault_site : uint8_t {
  last_instruction,  // reserved instruction, break, system call, coprocessor unusable, ...
  load,              // address error or TLB miss on a load (or on the fetch at the block's start)
  store,             // address error or TLB miss on a store
  overflow,          // ADD, ADDI, SUB
  trap,              // a conditional trap
  block_start,       // anything else
};

struct mips_exception {
  uint32_t number;                     // Unicorn's (QEMU's) exception number
  std::optional<uint32_t> cause_code;  // Cause.ExcCode; none for resets and debug exceptions
  const char* name;
  fault_site site;
};

// The exception Unicorn reports as NUMBER; an unknown number gets a description of its own.
mips_exception describe_exception(uint32_t number);

}  // namespace rk50
