/*
 * Passes the arguments on and returns the resulting exit status.
 */
#include "cli.h"

int main(int argc, char** argv) { return vorn::vorn_image_main(argc, argv); }
