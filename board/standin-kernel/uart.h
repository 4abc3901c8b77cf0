// The stand-in kernel's console: the SoC's first UART through KSEG1, polled like a real driver.
#pragma once

#include <stdint.h>

namespace standin {

void put_char(uint32_t c);
void put_text(const char* text);
void put_hex(uint32_t value);  // eight lower-case digits

}  // namespace standin
