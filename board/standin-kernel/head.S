# Head of the stand-in kernel image, linked at the kernel load address: zero words up to 0x400
# (executed as no-operations), the jump to the entry routine, a zero word in its delay slot, the
# device-tree marker and a minimal flattened device tree, then the build stamp.

#include "kernel_data.h"
#include "memory_map.h"

        .set    noreorder
        .set    noat
        .section .head, "ax", @progbits
        .globl  kernel_head
kernel_head:
        .space  0x400
        j       kernel_entry            # 0x400: absolute, holds only at the load address
        .word   0                       # 0x404: delay slot
        .ascii  "OWRTDTB:"              # 0x408

# 0x410: flattened device tree (big-endian): header, empty reservation map, a root node without
# properties, no strings.
#define BE32(x) .byte ((x) >> 24) & 0xff, ((x) >> 16) & 0xff, ((x) >> 8) & 0xff, (x) & 0xff
        BE32(0xd00dfeed)                # magic
        BE32(72)                        # totalsize
        BE32(56)                        # off_dt_struct
        BE32(72)                        # off_dt_strings
        BE32(40)                        # off_mem_rsvmap
        BE32(17)                        # version
        BE32(16)                        # last_comp_version
        BE32(0)                         # boot_cpuid_phys
        BE32(0)                         # size_dt_strings
        BE32(16)                        # size_dt_struct
        .quad   0, 0                    # reservation map terminator
        BE32(1)                         # FDT_BEGIN_NODE
        .word   0                       # name "" padded to 4 bytes
        BE32(2)                         # FDT_END_NODE
        BE32(9)                         # FDT_END

# Filled in after the link by the image tool: the padded image's size and its CRC-32, taken with
# the CRC word itself read as zero.
        .balign 4
        .globl  standin_stamp
standin_stamp:
        .word   0                       # image size in bytes
        .word   0                       # CRC-32

        .section .text.kernel_entry, "ax", @progbits
        .globl  kernel_entry
kernel_entry:
        li      $t0, MIPS_STATUS_CU0    # CU0, kernel mode, interrupts off
        mtc0    $t0, CP0(MIPS_CP0_STATUS), MIPS_CP0_SELECT
        ehb
        # Own data and stack lie above the image, whose size is only known from the stamp.
        la      $t0, standin_stamp
        lw      $t1, 0($t0)
        la      $t2, kernel_head
        addu    $t1, $t1, $t2
        addiu   $t1, $t1, KERNEL_DATA_ALIGN - 1
        li      $t3, -KERNEL_DATA_ALIGN
        and     $t1, $t1, $t3           # data base
        li      $t4, KERNEL_DATA_SIZE
        addu    $t4, $t1, $t4           # data end = stack top
clear_data:
        sw      $zero, 0($t1)
        addiu   $t1, $t1, 4
        bne     $t1, $t4, clear_data
        nop
        addiu   $sp, $t4, -VORN_STACK_RESERVE
        la      $t9, kernel_main
        jalr    $t9
        nop
1:      b       1b
        nop
