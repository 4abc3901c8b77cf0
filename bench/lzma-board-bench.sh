#!/bin/sh
# Instructions per output byte of the board-compiled LZMA decoder: each stream is composed behind
# the real loader (vorn-image compose), booted on the emulated board with instruction counting,
# and the counts of the decoder's functions (those defined in its two board objects) are divided
# by the bytes it produced. The decoded kernel image is checked against xz's decoding first.
# Usage: bench/lzma-board-bench.sh [BUILD_DIR] [STREAM...]
#   default stream: the benchmark's 12 MB kernel-like stream (lc 1, lp 2, pb 2, 8 MiB dictionary)
set -eu
build=${1:-build}
[ $# -gt 0 ] && shift
cmake --build "$build" --target rk50-sim vorn-image loader_objects lzma_bench_stream
[ $# -gt 0 ] || set -- "$build/bench/kernel-like-lc1-lp2-pb2.lzma"

nm_tool=$(command -v llvm-nm-14 || command -v llvm-nm) || {
  echo "lzma-board-bench: llvm-nm not found" >&2
  exit 1
}
command -v xz >/dev/null || {
  echo "lzma-board-bench: xz not found (Debian: xz-utils)" >&2
  exit 1
}
demangle=$(command -v llvm-cxxfilt-14 || command -v llvm-cxxfilt || command -v c++filt || echo cat)
objects="$build/loader/target/lzma_decoder.cpp.o $build/loader/target/lzma_decode_kernel.cpp.o"
# shellcheck disable=SC2086  # the object paths hold no spaces
functions=$("$nm_tool" --defined-only $objects | awk '$2 ~ /^[tT]$/ { print $3 }' | sort -u)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for stream in "$@"; do
  # The low 32 bits of the header's size field: what the loader decodes.
  size=$(od -An -tu4 -j5 -N4 "$stream" | tr -d ' ')
  "$build/tools/vorn-image/vorn-image" compose --stream "$stream" -o "$work/boot.img" \
    --loader-elf "$work/loader.elf" >/dev/null
  status=0
  "$build/tools/rk50-sim/rk50-sim" "$work/boot.img" --symbols "$work/loader.elf" \
    --count-instructions --report "$work/report.json" \
    --dump "0x80001000:$size:$work/kernel.bin" >"$work/console.txt" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "lzma-board-bench: $stream: the boot did not reach the hand-off (rk50-sim exit $status)" >&2
    cat "$work/console.txt" >&2
    exit 1
  fi
  xz --format=lzma --decompress --stdout "$stream" | cmp -s - "$work/kernel.bin" || {
    echo "lzma-board-bench: $stream: the board's kernel image differs from xz's decoding" >&2
    exit 1
  }
  # The report's instruction counts: "name count" lines, and the total.
  python3 - "$work/report.json" >"$work/ranges.txt" <<'PY'
import json, sys
instructions = json.load(open(sys.argv[1]))["instructions"]
for name, count in instructions["ranges"].items():
    print(name, count)
print("(total)", instructions["total"])
PY
  total=$(sed -n 's/^(total) //p' "$work/ranges.txt")
  echo "$stream: $size bytes decoded on the board, the kernel image as xz decodes it"
  printf '%s\n' "$functions" | awk '
    FILENAME == "-" { decoder[$1] = 1; next }
    $1 in decoder { printf "%15.0f  %s\n", $2, $1 }' - "$work/ranges.txt" |
    sort -rn | $demangle | sed 's/^/  /'
  printf '%s\n' "$functions" | awk -v size="$size" -v total="$total" '
    FILENAME == "-" { decoder[$1] = 1; next }
    $1 in decoder { sum += $2 }
    END {
      printf "  decoder:    %.0f instructions, %.1f per output byte\n", sum, sum / size
      printf "  whole boot: %.0f instructions, %.1f per output byte\n", total, total / size
    }' - "$work/ranges.txt"
done
