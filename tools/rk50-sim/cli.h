// The rk50-sim command line: boots one image and reports how the run ended.
#pragma once

namespace rk50 {

// Exit status: 0 hand-off, kernel done or stop point; 1 halt; 3 fault or instruction limit;
// 2 usage error; 65 an image the firmware cannot load.
inline constexpr int exit_done = 0;
inline constexpr int exit_halt = 1;
inline constexpr int exit_usage = 2;
inline constexpr int exit_fault = 3;
inline constexpr int exit_bad_image = 65;

int run_cli(int argc, char** argv);

}  // namespace rk50
