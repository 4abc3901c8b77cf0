// Records every piece that lp_Print hands to console_write, and turns lp_Print's fatal stop
// into an exception so that tests get control back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Piece {
  uintptr_t context;
  const char* data;
  int32_t length;
  std::string bytes;  // copied at the call: lp_Print reuses its buffer for the next conversion
};

struct FatalStop {};

// The pieces recorded since the last clear.
std::vector<Piece>& recorded_pieces();

// Called with each piece just after it is recorded, while lp_Print is still inside the call,
// so that a test can look at lp_Print's buffer at that moment. Empty unless a test sets it.
std::function<void(const Piece&)>& piece_observer();
