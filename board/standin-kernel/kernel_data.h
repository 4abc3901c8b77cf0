// The stand-in kernel's zero-initialised data, placed above its image, and its stack above that.
#pragma once

#define KERNEL_DATA_SIZE 0x2000  // data and stack together; the entry clears all of it
#define KERNEL_DATA_ALIGN 16     // the data starts at the image's end rounded up to this

#ifdef __cplusplus
#include <stdint.h>

namespace standin {

struct stamp {
  uint32_t image_size;
  uint32_t crc;
};

struct kernel_data {
  uint32_t args[4];
  uint32_t crc_table[256];
};
static_assert(sizeof(kernel_data) + 0x800 < KERNEL_DATA_SIZE, "room for the stack");

}  // namespace standin

extern "C" const standin::stamp standin_stamp;
#endif
