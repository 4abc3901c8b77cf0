// The board's stop after lp_Print's fatal message.
#include "lp_print.h"

extern "C" [[noreturn]] void lp_print_fatal_stop() {
  // The asm keeps the compiler from treating the empty loop as one that must terminate and
  // dropping it, which would let execution run off the end of this function.
  for (;;) {
    __asm__ volatile("");
  }
}
