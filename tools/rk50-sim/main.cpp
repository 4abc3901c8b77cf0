#include <cstdio>
#include <exception>

#include "cli.h"

int main(int argc, char** argv) {
  // Whatever escapes (memory running out, above all) ends with a message, never an abort.
  try {
    return rk50::run_cli(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "rk50-sim: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "rk50-sim: unexpected error\n");
  }
  return rk50::exit_fault;
}
