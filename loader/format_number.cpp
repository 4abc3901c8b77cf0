// format_number builds the text back to front in the caller's buffer and reverses it in place,
// so it needs no room beyond the text itself.
#include "format_number.h"

namespace {

void reverse(char* text, int32_t length) {
  for (int32_t low = 0, high = length - 1; low < high; ++low, --high) {
    const char swapped = text[low];
    text[low] = text[high];
    text[high] = swapped;
  }
}

char digit_character(uint32_t digit, int upper_case) {
  if (digit < 10) {
    return static_cast<char>('0' + digit);
  }
  return static_cast<char>((upper_case ? 'A' : 'a') + (digit - 10));
}

}  // namespace

extern "C" int32_t format_number(char* buffer, uint32_t value, uint32_t base, int negative,
                                 int32_t width, int left_justify, char pad_char, int upper_case) {
  int32_t length = 0;
  do {
    buffer[length++] = digit_character(value % base, upper_case);
    value /= base;
  } while (value != 0);
  if (negative) {
    buffer[length++] = '-';
  }
  const int32_t number_length = length;
  const int32_t field_length = number_length < width ? width : number_length;

  if (left_justify) {
    reverse(buffer, number_length);
    for (; length < field_length; ++length) {
      buffer[length] = ' ';
    }
    return field_length;
  }

  for (; length < field_length; ++length) {
    buffer[length] = pad_char;
  }
  if (negative && pad_char == '0') {
    // Zero padding goes between sign and digits: the sign's place takes a zero and the sign
    // moves to the far end, which the reversal turns into the front.
    buffer[number_length - 1] = '0';
    buffer[field_length - 1] = '-';
  }
  reverse(buffer, field_length);
  return field_length;
}
