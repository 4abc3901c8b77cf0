#!/bin/sh
# Fuzzes the LZMA decoder for SECONDS (default 60) from a fresh seed corpus.
# Usage: tests/fuzz/run-fuzz.sh BUILD_DIR [SECONDS]
# Exits non-zero on a finding; the input that shows it is left in BUILD_DIR/tests/fuzz/.
set -eu
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: run-fuzz.sh BUILD_DIR [SECONDS]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
seconds=${2:-60}
fuzz_dir="$build/tests/fuzz"
cmake --build "$build" --target lzma-decoder-fuzz lzma-fuzz-seeds
for tool in lzma-decoder-fuzz lzma-fuzz-seeds; do
  [ -x "$fuzz_dir/$tool" ] || {
    echo "run-fuzz: $fuzz_dir/$tool: missing (configure with VORN_FUZZ=ON and clang)" >&2
    exit 1
  }
done
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
"$fuzz_dir/lzma-fuzz-seeds" "$corpus"
"$fuzz_dir/lzma-decoder-fuzz" -max_len=4096 -max_total_time="$seconds" -timeout=20 \
  -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$fuzz_dir/" "$corpus"
