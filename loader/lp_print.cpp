// lp_Print walks the format once. Literal runs go to console_write straight from the format;
// each conversion is built in a 256-byte local buffer first. Every piece's length is known
// before any of it is written, so a piece over the limit never touches the buffer.
#include "lp_print.h"

#include "console.h"
#include "format_number.h"

namespace {

constexpr int32_t piece_limit = 256;

const char fatal_message[] = "fatal error in lp_Print!";
const char end_marker[] = "";

[[noreturn]] void fatal_error() {
  console_write(0, fatal_message, sizeof fatal_message - 1);
  lp_print_fatal_stop();
}

void check_piece_length(int32_t length) {
  if (length > piece_limit) {
    fatal_error();
  }
}

bool is_digit(char character) { return character >= '0' && character <= '9'; }

// Counts up to limit characters: past the limit the exact length no longer matters.
int32_t bounded_length(const char* text, int32_t limit) {
  int32_t length = 0;
  while (length < limit && text[length] != '\0') {
    ++length;
  }
  return length;
}

void fill_spaces(char* field, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    field[i] = ' ';
  }
}

}  // namespace

extern "C" void lp_Print(const char* format, va_list args) {
  char field[piece_limit];

  for (;;) {
    const char* run = format;
    while (*format != '\0' && *format != '%') {
      ++format;
    }
    // Test the run before narrowing it: a run of any size must reach the limit check intact.
    if (format - run > piece_limit) {
      fatal_error();
    }
    console_write(0, run, static_cast<int32_t>(format - run));
    if (*format == '\0') {
      console_write(0, end_marker, sizeof end_marker);
      return;
    }
    ++format;

    if (*format == 'l') {
      ++format;
    }
    int left_justify = 0;
    if (*format == '-') {
      left_justify = 1;
      ++format;
    }
    char pad_char = ' ';
    if (*format == '0') {
      pad_char = '0';
      ++format;
    }
    // Once past the limit the width only has to stay past it, so it stops growing and cannot
    // wrap around to a small value however many digits follow.
    int32_t width = 0;
    for (; is_digit(*format); ++format) {
      if (width <= piece_limit) {
        width = width * 10 + (*format - '0');
      }
    }
    if (*format == '.') {
      ++format;
      while (is_digit(*format)) {
        ++format;
      }
    }
    const char conversion = *format;
    if (conversion == '\0') {
      continue;  // the format ended mid-conversion: the next turn finds the NUL and ends
    }
    ++format;

    uint32_t base = 0;
    int negative = 0;
    int upper_case = 0;
    const bool signed_decimal = conversion == 'd' || conversion == 'D';
    if (signed_decimal || conversion == 'u' || conversion == 'U') {
      base = 10;
    } else if (conversion == 'o' || conversion == 'O') {
      base = 8;
    } else if (conversion == 'x') {
      base = 16;
    } else if (conversion == 'X') {
      base = 16;
      upper_case = 1;
    } else if (conversion == 'b') {
      base = 2;
    }

    int32_t length;
    if (base != 0) {
      uint32_t value = va_arg(args, uint32_t);
      if (signed_decimal && static_cast<int32_t>(value) < 0) {
        negative = 1;
        value = 0u - value;  // 0x80000000 stays 2147483648
      }
      // A number's own text has at most 33 characters, so only the width can pass the limit.
      check_piece_length(width);
      length = format_number(field, value, base, negative, width, left_justify, pad_char,
                             upper_case);
    } else if (conversion == 'c') {
      const char character = static_cast<char>(va_arg(args, uint32_t));
      length = width > 1 ? width : 1;
      check_piece_length(length);
      fill_spaces(field, length);
      field[left_justify ? 0 : length - 1] = character;
    } else if (conversion == 's') {
      const char* text = va_arg(args, const char*);
      const int32_t text_length = bounded_length(text, piece_limit + 1);
      length = width > text_length ? width : text_length;
      check_piece_length(length);
      const int32_t padding = length - text_length;
      char* text_start = field;
      if (left_justify) {
        fill_spaces(field + text_length, padding);
      } else {
        fill_spaces(field, padding);
        text_start = field + padding;
      }
      for (int32_t i = 0; i < text_length; ++i) {
        text_start[i] = text[i];
      }
    } else {
      // Any other character, '%' included, is its own text and takes no argument.
      console_write(0, format - 1, 1);
      continue;
    }
    console_write(0, field, length);
  }
}

extern "C" void console_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  lp_Print(format, args);
  va_end(args);
}
