// The rk50-sim command line: boots one image and reports how the run ended.
#pragma once

namespace rk50 {

// Exit status: 0 hand-off, kernel done or stop point; 1 halt; 3 fault or instruction limit;
// 2 usage error; 65 an image the firmware cannot load.
int run_cli(int argc, char** argv);

}  // namespace rk50
