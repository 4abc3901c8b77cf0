// Records every piece that lp_Print hands to console_write, and turns lp_Print's fatal stop
// into an exception so that tests get control back.
#pragma once

#include <cstdint>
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
