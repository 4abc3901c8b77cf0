# Entry of the boot image: puts the processor's control registers into a known state, moves the
# image to its link address unless it already runs there, makes the copy visible to instruction
# fetch, clears the eight variables, sets the stack and jumps to boot_main at its link address.
# Uses temporaries only: a0..a3 reach boot_main as the firmware left them.

#define CP0_COUNT    $9
#define CP0_COMPARE  $11
#define CP0_STATUS   $12
#define CP0_CAUSE    $13
#define CP0_WATCHLO  $18
#define CP0_WATCHHI  $19

#define STATUS_SET   0x1000001F   /* CU0 and the five low bits ... */
#define STATUS_FLIP  0x0000001F   /* ... of which the low five are then cleared: IE, EXL, ERL, KSU */

#define CACHE_D_HIT_WB_INV  0x15
#define CACHE_I_HIT_INV     0x10
#define LINE_MASK           -32

        .set    noreorder
        .set    noat
        .section .vorn.entry, "ax", @progbits
        .globl  startup
startup:
        mtc0    $zero, CP0_WATCHLO, 0
        mtc0    $zero, CP0_WATCHHI, 0
        mtc0    $zero, CP0_CAUSE, 0
        mfc0    $t0, CP0_STATUS, 0
        li      $t1, STATUS_SET
        or      $t0, $t0, $t1
        xori    $t0, $t0, STATUS_FLIP
        mtc0    $t0, CP0_STATUS, 0
        ehb
        mtc0    $zero, CP0_COUNT, 0
        mtc0    $zero, CP0_COMPARE, 0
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
        li      $t8, LINE_MASK
        and     $t4, $t4, $t8
        and     $t6, $t6, $t8
sync_line:
        cache   CACHE_D_HIT_WB_INV, 0($t4)
        cache   CACHE_I_HIT_INV, 0($t4)
        addiu   $t4, $t4, 32
        bne     $t4, $t6, sync_line
        nop
        sync

clear_variables:
        la      $t4, bss_start
        la      $t6, bss_end
clear_word:
        sw      $zero, 0($t4)
        addiu   $t4, $t4, 4
        bne     $t4, $t6, clear_word
        nop

        la      $sp, stack_top - 16
        la      $t9, boot_main
        jr      $t9
        nop
