# Entry of the boot image: puts the processor's control registers into a known state, moves the
# image to its link address unless it already runs there, makes the copy visible to instruction
# fetch, clears the eight variables, sets the stack and jumps to boot_main at its link address.
# Uses temporaries only: a0..a3 reach boot_main as the firmware left them.

#include "memory_map.h"

        .set    noreorder
        .set    noat
        .section .vorn.entry, "ax", @progbits
        .globl  startup
startup:
        mtc0    $zero, CP0(MIPS_CP0_WATCHLO), MIPS_CP0_SELECT
        mtc0    $zero, CP0(MIPS_CP0_WATCHHI), MIPS_CP0_SELECT
        mtc0    $zero, CP0(MIPS_CP0_CAUSE), MIPS_CP0_SELECT
        mfc0    $t0, CP0(MIPS_CP0_STATUS), MIPS_CP0_SELECT
        # Status := (Status OR (CU0 | mode bits)) XOR mode bits: CU0 set, the mode bits clear, the rest
        # as the firmware left it.
        li      $t1, MIPS_STATUS_CU0 | MIPS_STATUS_MODE_BITS
        or      $t0, $t0, $t1
        xori    $t0, $t0, MIPS_STATUS_MODE_BITS
        mtc0    $t0, CP0(MIPS_CP0_STATUS), MIPS_CP0_SELECT
        ehb
        mtc0    $zero, CP0(MIPS_CP0_COUNT), MIPS_CP0_SELECT
        mtc0    $zero, CP0(MIPS_CP0_COMPARE), MIPS_CP0_SELECT
        ehb

        # Running address: ra receives where `here` runs, t2 holds where it is linked.
        la      $t2, here
        bal     here
        nop
here:
        subu    $t3, $ra, $t2           # displacement, modulo 2^32
        beqz    $t3, clear_variables    # already at the link address: no copy, no cache operation
        nop

        # Copy word by word, ascending, up to bss_start.
        la      $t4, startup            # destination: the link address
        addu    $t5, $t4, $t3           # source: the running address of the first byte
        la      $t6, bss_start
copy_word:
        lw      $t7, 0($t5)
        addiu   $t5, $t5, 4
        sw      $t7, 0($t4)
        addiu   $t4, $t4, 4
        slt     $t8, $t4, $t6
        bnez    $t8, copy_word
        nop

        # Write the copy back from the data cache and drop stale instruction-cache lines.
        la      $t4, startup
        li      $t8, -MIPS_CACHE_LINE_SIZE
        and     $t4, $t4, $t8
        and     $t6, $t6, $t8
sync_line:
        cache   MIPS_CACHE_D_HIT_WRITEBACK_INVALIDATE, 0($t4)
        cache   MIPS_CACHE_I_HIT_INVALIDATE, 0($t4)
        addiu   $t4, $t4, MIPS_CACHE_LINE_SIZE
        bne     $t4, $t6, sync_line
        nop
        # The next code to run, boot_main, is fetched from the lines just written back: the SYNC
        # lets every write-back complete before that fetch. (The kernel's sweep in boot_main ends
        # without one; see synchronise_caches there.)
        sync

clear_variables:
        la      $t4, bss_start
        la      $t6, bss_end
clear_word:
        sw      $zero, 0($t4)
        addiu   $t4, $t4, 4
        bne     $t4, $t6, clear_word
        nop

        la      $sp, stack_top - VORN_STACK_RESERVE
        la      $t9, boot_main
        jr      $t9
        nop
