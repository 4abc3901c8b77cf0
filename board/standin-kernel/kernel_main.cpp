// The stand-in kernel's main routine: reports the four entry arguments and whether the image that
// was handed over is the one that was built, then stops.
#include "kernel_data.h"
#include "memory_map.h"
#include "uart.h"

namespace {

standin::kernel_data* data() {
  const uint32_t end = vorn::kernel_load_address + standin_stamp.image_size;
  return reinterpret_cast<standin::kernel_data*>((end + (KERNEL_DATA_ALIGN - 1u)) & ~(KERNEL_DATA_ALIGN - 1u));
}

void build_crc_table(uint32_t* table) {
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
}

// CRC-32 of the image with the stamp's CRC word read as zero.
uint32_t image_crc(const uint32_t* table) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(vorn::kernel_load_address);
  const uint32_t size = standin_stamp.image_size;
  const uint32_t crc_offset =
      reinterpret_cast<uint32_t>(&standin_stamp.crc) - vorn::kernel_load_address;
  uint32_t c = 0xFFFFFFFFu;
  for (uint32_t i = 0; i < size; ++i) {
    const uint8_t b = (i - crc_offset < 4u) ? 0 : bytes[i];
    c = table[(c ^ b) & 0xFFu] ^ (c >> 8);
  }
  return ~c;
}

}  // namespace

extern "C" [[noreturn]] void kernel_main(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3) {
  standin::kernel_data* d = data();
  d->args[0] = a0;
  d->args[1] = a1;
  d->args[2] = a2;
  d->args[3] = a3;

  standin::put_text("Stand-in kernel:");
  for (int i = 0; i < 4; ++i) {
    const char label[] = {' ', 'a', static_cast<char>('0' + i), '=', 0};
    standin::put_text(label);
    standin::put_hex(d->args[i]);
  }
  standin::put_text("\r\n");

  build_crc_table(d->crc_table);
  if (image_crc(d->crc_table) == standin_stamp.crc)
    standin::put_text("Stand-in kernel: image CRC matched\r\n");
  else
    standin::put_text("Stand-in kernel: image CRC did not match\r\n");

  for (;;) __asm__ volatile("");
}
