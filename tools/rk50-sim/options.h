// rk50-sim's command line, read into the board's configuration and the run's outputs.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "board.h"

namespace rk50 {

extern const char usage_text[];

// A message for standard error, followed by the usage (exit status 2).
struct usage_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// -h or --help: the usage goes to standard output and the run succeeds.
struct help_requested {};

struct dump_request {
  uint32_t address;
  uint32_t length;
  std::string file;
};

struct options {
  std::string image;
  board_config config;
  std::string stop_at;  // a symbol or an address, resolved once the symbols are read
  std::string symbols;
  std::string report;
  std::vector<dump_request> dumps;
};

// Throws usage_error or help_requested.
options parse_options(int argc, char** argv);

// A number of the one grammar (decimal, or hexadecimal with 0x) up to MAX; usage_error otherwise.
uint64_t option_number(const std::string& text, uint64_t max, const char* option);

}  // namespace rk50
