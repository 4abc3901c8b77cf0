// Console output on the SoC's first UART: one character at a time, polled, no buffering.
#pragma once

#include <stdint.h>

extern "C" {

// Sends the byte in bits 0 to 7 of character and returns once it has left the transmitter.
// The only code that touches the UART.
void uart_put_char(uint32_t character);

// The output routine of lp_Print: sends length bytes from buffer, a carriage return after every
// line feed. context is never read. A one-byte buffer holding NUL (lp_Print's end marker) and a
// length of zero or below send nothing.
void console_write(uintptr_t context, const char* buffer, int32_t length);
}
