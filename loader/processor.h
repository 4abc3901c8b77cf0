/* The numbers of the processor (MIPS32 Release 2) and of the 16550 UART that the loader, the
 * stand-in kernel and the emulated board share. Plain macros first, so that assembly and the link
 * script can use them; C++ names for them below.
 */
#pragma once

/* Unmapped segments: KSEG0 is cached, KSEG1 uncached; both show physical memory from 0. */
#define MIPS_KSEG0_BASE 0x80000000
#define MIPS_KSEG1_BASE 0xA0000000
#define MIPS_KSEG2_BASE 0xC0000000
#define MIPS_KSEG_PHYSICAL_MASK 0x1FFFFFFF

/* Coprocessor 0 registers (register number; every one of them at select 0). */
#define MIPS_CP0_COUNT 9
#define MIPS_CP0_COMPARE 11
#define MIPS_CP0_STATUS 12
#define MIPS_CP0_CAUSE 13
#define MIPS_CP0_WATCHLO 18
#define MIPS_CP0_WATCHHI 19
#define MIPS_CP0_SELECT 0

/* Status bits. */
#define MIPS_STATUS_IE 0x00000001
#define MIPS_STATUS_EXL 0x00000002
#define MIPS_STATUS_ERL 0x00000004
#define MIPS_STATUS_KSU 0x00000018
#define MIPS_STATUS_CU0 0x10000000
/* What start-up clears: user/supervisor mode, error and exception level, interrupt enable. */
#define MIPS_STATUS_MODE_BITS (MIPS_STATUS_KSU | MIPS_STATUS_ERL | MIPS_STATUS_EXL | MIPS_STATUS_IE)

/* Primary-cache operations of the CACHE instruction, and the line size the loader assumes. */
#define MIPS_CACHE_D_HIT_WRITEBACK_INVALIDATE 0x15
#define MIPS_CACHE_I_HIT_INVALIDATE 0x10
#define MIPS_CACHE_LINE_SIZE 32

/* 16550 UART: register indices (the address is base + spacing * index) and line status bits. */
#define UART_REG_THR 0 /* transmit holding register */
#define UART_REG_LSR 5 /* line status register */
#define UART_LSR_THRE 0x20 /* the holding register can take a character */
#define UART_LSR_TEMT 0x40 /* holding and shift register empty: the last character is out */

#if defined(__ASSEMBLER__)
/* A CP0 register operand from its number: CP0(MIPS_CP0_STATUS) is $12. */
#define MIPS_DOLLAR_(n) $##n
#define CP0(n) MIPS_DOLLAR_(n)
#else
#include <stdint.h>

namespace vorn::mips {

inline constexpr uint32_t kseg0_base = MIPS_KSEG0_BASE;
inline constexpr uint32_t kseg1_base = MIPS_KSEG1_BASE;
inline constexpr uint32_t kseg2_base = MIPS_KSEG2_BASE;
inline constexpr uint32_t kseg_physical_mask = MIPS_KSEG_PHYSICAL_MASK;

// A CP0 register as MTC0 and MFC0 name it.
struct cp0_register {
  uint32_t number;
  uint32_t select;
};
inline constexpr cp0_register cp0_count{MIPS_CP0_COUNT, MIPS_CP0_SELECT};
inline constexpr cp0_register cp0_compare{MIPS_CP0_COMPARE, MIPS_CP0_SELECT};
inline constexpr cp0_register cp0_status{MIPS_CP0_STATUS, MIPS_CP0_SELECT};
inline constexpr cp0_register cp0_cause{MIPS_CP0_CAUSE, MIPS_CP0_SELECT};
inline constexpr cp0_register cp0_watchlo{MIPS_CP0_WATCHLO, MIPS_CP0_SELECT};
inline constexpr cp0_register cp0_watchhi{MIPS_CP0_WATCHHI, MIPS_CP0_SELECT};

inline constexpr uint32_t status_cu0 = MIPS_STATUS_CU0;
inline constexpr uint32_t status_mode_bits = MIPS_STATUS_MODE_BITS;

inline constexpr uint32_t cache_d_hit_writeback_invalidate = MIPS_CACHE_D_HIT_WRITEBACK_INVALIDATE;
inline constexpr uint32_t cache_i_hit_invalidate = MIPS_CACHE_I_HIT_INVALIDATE;
inline constexpr uint32_t cache_line_size = MIPS_CACHE_LINE_SIZE;

}  // namespace vorn::mips

namespace vorn::uart {

inline constexpr uint32_t reg_thr = UART_REG_THR;
inline constexpr uint32_t reg_lsr = UART_REG_LSR;
inline constexpr uint32_t lsr_thre = UART_LSR_THRE;
inline constexpr uint32_t lsr_temt = UART_LSR_TEMT;

}  // namespace vorn::uart
#endif
