/*
 * Hands the arguments to run_cli, whose return value becomes the exit status.
 */
#include "cli.h"

int main(int argc, char** argv) { return rk50::run_cli(argc, argv); }
