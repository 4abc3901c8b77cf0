/* The loader's link: one loadable segment at the link address holding the entry code first, the
 * rest of the code, the constant strings, and the LZMA stream as the very last bytes. Everything
 * beyond the image (the variables, the stack, the decoder's workspace) is given an address here
 * and holds no bytes in the image. Run through the C preprocessor: the numbers are memory_map.h's.
 */
#include "memory_map.h"

OUTPUT_FORMAT("elf32-tradlittlemips")
OUTPUT_ARCH(mips)
ENTRY(startup)

PHDRS
{
  image PT_LOAD FLAGS(5);
}

SECTIONS
{
  . = VORN_LOADER_LINK_ADDRESS;

  .text : {
    KEEP(*(.vorn.entry))
    *(.text .text.*)
    *(.rodata .rodata.*)
    packed_stream = .;
    KEEP(*(.packed_stream))
    loader_image_end = .;
  } :image

  /* Writable data has no place in the image: it must stay empty (see the ASSERT below). */
  .writable 0 (NOLOAD) : {
    *(.data .data.* .sdata .sdata.* .bss .bss.* .sbss .sbss.* COMMON)
  } :NONE

  /DISCARD/ : {
    *(.MIPS.abiflags) *(.reginfo) *(.MIPS.options) *(.pdr) *(.comment)
    *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.gnu.attributes)
    *(.mdebug.*) *(.got .got.*)
  }
}

/* The image's size taken up to whole cache lines, plus the copy tail: the copy region ends here. */
bss_start = ALIGN(loader_image_end, MIPS_CACHE_LINE_SIZE) + VORN_COPY_TAIL;
packed_bytes_left = bss_start + 4 * VORN_VAR_PACKED_BYTES_LEFT;
packed_read_pos   = bss_start + 4 * VORN_VAR_PACKED_READ_POS;
lzma_lc           = bss_start + 4 * VORN_VAR_LZMA_LC;
lzma_lp           = bss_start + 4 * VORN_VAR_LZMA_LP;
lzma_pb           = bss_start + 4 * VORN_VAR_LZMA_PB;
lzma_probs        = bss_start + 4 * VORN_VAR_LZMA_PROBS;
kernel_size       = bss_start + 4 * VORN_VAR_KERNEL_SIZE;
kernel_base       = bss_start + 4 * VORN_VAR_KERNEL_BASE;
bss_end = bss_start + VORN_VARIABLES_SIZE;
stack_top = bss_end + VORN_STACK_SIZE;

ASSERT(startup == VORN_LOADER_LINK_ADDRESS, "startup must be the image's first byte")
ASSERT(SIZEOF(.writable) == 0, "the loader must not have writable data: only the eight variables are writable")
