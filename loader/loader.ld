/* The loader's link: one loadable segment at the link address holding the entry code first, the
 * rest of the code, the constant strings, and the LZMA stream as the very last bytes. Everything
 * beyond the image (the variables, the stack, the decoder's workspace) is given an address here
 * and holds no bytes in the image. */

OUTPUT_FORMAT("elf32-tradlittlemips")
OUTPUT_ARCH(mips)
ENTRY(startup)

PHDRS
{
  image PT_LOAD FLAGS(5);
}

SECTIONS
{
  . = 0x82000000;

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

/* The image's size taken up to a multiple of 32, plus 512 KiB: the copy region ends here. */
bss_start = ALIGN(loader_image_end, 32) + 0x80000;
packed_bytes_left = bss_start + 0;
packed_read_pos   = bss_start + 4;
lzma_lc           = bss_start + 8;
lzma_lp           = bss_start + 12;
lzma_pb           = bss_start + 16;
lzma_probs        = bss_start + 20;
kernel_size       = bss_start + 24;
kernel_base       = bss_start + 28;
bss_end = bss_start + 32;
stack_top = bss_end + 0x2000;

ASSERT(startup == 0x82000000, "startup must be the image's first byte")
ASSERT(SIZEOF(.writable) == 0, "the loader must not have writable data: only the eight variables are writable")
