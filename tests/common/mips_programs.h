// Small MIPS32 programs for the tests that boot them, written as instruction words; each one is
// loaded at the segment's first byte and entered there.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace vorn::test::mips {

constexpr uint32_t nop = 0x00000000u;
constexpr uint32_t lui_t1_8010 = 0x3C098010u;   // lui t1, 0x8010
constexpr uint32_t ori_t1_2 = 0x35290002u;      // ori t1, t1, 2
constexpr uint32_t addiu_t1_2 = 0x25290002u;    // addiu t1, t1, 2
constexpr uint32_t addiu_t1_4 = 0x25290004u;    // addiu t1, t1, 4
constexpr uint32_t lw_t0_t1 = 0x8D280000u;      // lw t0, 0(t1)
constexpr uint32_t lw_t2_t1 = 0x8D2A0000u;      // lw t2, 0(t1)
constexpr uint32_t sw_t0_t1 = 0xAD280000u;      // sw t0, 0(t1)
constexpr uint32_t lui_t1_9000 = 0x3C099000u;   // lui t1, 0x9000: physical 0x10000000, past RAM
constexpr uint32_t lui_t0_7fff = 0x3C087FFFu;   // lui t0, 0x7FFF
constexpr uint32_t ori_t0_ffff = 0x3508FFFFu;   // ori t0, t0, 0xFFFF
constexpr uint32_t addi_t0_1 = 0x21080001u;     // addi t0, t0, 1
constexpr uint32_t teq_zero_zero = 0x00000034u; // teq zero, zero
constexpr uint32_t break_0 = 0x0000000Du;
constexpr uint32_t syscall_0 = 0x0000000Cu;
constexpr uint32_t reserved = 0xFC000000u;      // opcode 0x3F: reserved in MIPS32
constexpr uint32_t b_plus_1 = 0x10000001u;      // b to the word after the delay slot
constexpr uint32_t halt = 0x1000FFFFu;          // b .

// A loop of 1000 rounds: addiu t0, zero, 1000; addiu t0, t0, -1; bnez t0, back one; nop.
inline const std::vector<uint32_t> count_down{0x240803E8u, 0x2508FFFFu, 0x1500FFFEu, nop};

// The loader's hand-off from wherever it runs: lui t0, 0x8000; ori t0, t0, 0x1000; jr t0; nop.
inline const std::vector<uint32_t> jump_to_kernel{0x3C088000u, 0x35081000u, 0x01000008u, nop};

// One byte, 0xA5, stored to the UART's THR: lui t0, 0xBE00; addiu t1, zero, 0xA5; sw t1, 0xC00(t0).
inline const std::vector<uint32_t> console_byte{0x3C08BE00u, 0x240900A5u, 0xAD090C00u};

// The little-endian bytes of the words of PARTS, one after another.
inline std::vector<uint8_t> program_bytes(std::initializer_list<std::vector<uint32_t>> parts) {
  std::vector<uint8_t> bytes;
  for (const auto& words : parts) {
    for (const uint32_t word : words) {
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
    }
  }
  return bytes;
}

}  // namespace vorn::test::mips
