// Linked in place of the library's console_write, which therefore never enters these tests.
#include "piece_recorder.h"

#include "console.h"
#include "lp_print.h"

std::vector<Piece>& recorded_pieces() {
  static std::vector<Piece> pieces;
  return pieces;
}

std::function<void(const Piece&)>& piece_observer() {
  static std::function<void(const Piece&)> observer;
  return observer;
}

extern "C" void console_write(uintptr_t context, const char* buffer, int32_t length) {
  std::string bytes;
  // A length of zero or less leaves bytes empty and the buffer unread, while the length is still
  // recorded as given.
  if (length > 0) {
    bytes.assign(buffer, static_cast<size_t>(length));
  }
  recorded_pieces().push_back({context, buffer, length, bytes});
  if (piece_observer()) {
    // The observer gets the stored element itself, and its reference holds only until a later
    // push_back moves the vector.
    piece_observer()(recorded_pieces().back());
  }
}

extern "C" [[noreturn]] void lp_print_fatal_stop() { throw FatalStop{}; }
