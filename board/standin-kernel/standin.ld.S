/* The stand-in kernel: one loadable segment at the kernel load address, head first. Its data lies
 * above the (padded) image and is found at run time from the stamp, so the image has no writable
 * section. Run through the C preprocessor: the load address is memory_map.h's. */
#include "memory_map.h"

OUTPUT_FORMAT("elf32-tradlittlemips")
OUTPUT_ARCH(mips)
ENTRY(kernel_head)

PHDRS
{
  image PT_LOAD FLAGS(5);
}

SECTIONS
{
  . = VORN_KERNEL_LOAD_ADDRESS;
  .text : {
    KEEP(*(.head))
    *(.text .text.*)
    *(.rodata .rodata.*)
  } :image

  .writable 0 (NOLOAD) : {
    *(.data .data.* .sdata .sdata.* .bss .bss.* .sbss .sbss.* COMMON)
  } :NONE

  /DISCARD/ : {
    *(.MIPS.abiflags) *(.reginfo) *(.MIPS.options) *(.pdr) *(.comment)
    *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.gnu.attributes)
    *(.mdebug.*) *(.got .got.*)
  }
}

ASSERT(kernel_head == VORN_KERNEL_LOAD_ADDRESS, "the head must be the image's first byte")
ASSERT(kernel_entry - kernel_head > 0, "entry after the head")
ASSERT(SIZEOF(.writable) == 0, "the stand-in kernel keeps its data above the image")
