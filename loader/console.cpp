// console_write, alone in this file: host tests of the printer replace it with a recorder.
#include "console.h"

extern "C" void console_write(uintptr_t, const char* buffer, int32_t length) {
  // Test the length first: a buffer of length zero or below must not be read at all.
  if (length == 1 && buffer[0] == '\0') {
    return;
  }
  for (int32_t i = 0; i < length; ++i) {
    const uint8_t byte = static_cast<uint8_t>(buffer[i]);
    uart_put_char(byte);
    if (byte == '\n') {
      uart_put_char('\r');
    }
  }
}
