// Deterministic filler that compresses roughly like a real kernel image: stretches of MIPS-like
// code drawn from a small vocabulary, with stretches of incompressible bytes in between (a kernel
// carries its compressed root file system).
#pragma once

#include <cstdint>
#include <span>

namespace standin {

void fill_kernel_like(std::span<uint8_t> out, uint64_t seed);

}  // namespace standin
