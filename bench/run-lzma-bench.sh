#!/bin/sh
# Makes the benchmark stream (again when its writer changes), runs lzma-bench on it and prints the
# decoder's board code size. Usage: bench/run-lzma-bench.sh [BUILD_DIR] [ROUNDS]
set -eu
build=${1:-build}
rounds=${2:-5}
here=$(dirname "$0")
cmake --build "$build" --target lzma-bench lzma_bench_stream loader_objects
stream="$build/bench/kernel-like-lc1-lp2-pb2.lzma"
"$build/bench/lzma-bench" --rounds "$rounds" "$stream"
"$here/lzma-code-size.sh" "$build"
