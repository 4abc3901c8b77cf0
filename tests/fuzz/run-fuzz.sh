#!/bin/sh
# Fuzzes TARGET (default lzma-decoder-fuzz, the LZMA decoder; elf-reader-fuzz, the host tools'
# ELF reader) for SECONDS (default 60) from a fresh seed corpus and prints the run's figures:
# executions, corpus, coverage.
# Usage: tests/fuzz/run-fuzz.sh BUILD_DIR [SECONDS [TARGET]]
# Exits non-zero on a finding; the input that shows it is left in BUILD_DIR/tests/fuzz/, and
# libFuzzer's whole output in BUILD_DIR/tests/fuzz/TARGET.log.
set -eu
if [ $# -lt 1 ] || [ $# -gt 3 ]; then
  echo "usage: run-fuzz.sh BUILD_DIR [SECONDS [TARGET]]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
seconds=${2:-60}
case $seconds in
  '' | *[!0-9]*)
    echo "run-fuzz: SECONDS must be a whole number, not '$seconds'" >&2
    exit 2
    ;;
esac
target=${3:-lzma-decoder-fuzz}
# Each target's seed writer, and its -max_len, which every seed fits.
case $target in
  lzma-decoder-fuzz) seeder=lzma-fuzz-seeds max_len=4096 ;;  # max_input of lzma_fuzz_input.h
  elf-reader-fuzz) seeder=elf-fuzz-seeds max_len=16384 ;;     # max_input of elf_fuzz_seeds.cpp
  *)
    echo "run-fuzz: no fuzz target '$target'" >&2
    exit 2
    ;;
esac
fuzz_dir="$build/tests/fuzz"
# The targets are part of the build's ALL; this only catches up on changed sources.
cmake --build "$build" --target "$target" "$seeder"
for tool in "$target" "$seeder"; do
  [ -x "$fuzz_dir/$tool" ] || {
    echo "run-fuzz: $fuzz_dir/$tool: missing; it needs clang with libFuzzer" \
      "(Debian: libclang-rt-14-dev) and VORN_FUZZ=ON when configuring" >&2
    exit 1
  }
done

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
"$fuzz_dir/$seeder" "$corpus"
seeds=$(find "$corpus" -type f | wc -l | tr -d ' ')

log="$fuzz_dir/$target.log"
rm -f "$log"
status=0
"$fuzz_dir/$target" -max_len="$max_len" -max_total_time="$seconds" -timeout=20 \
  -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$fuzz_dir/" "$corpus" \
  >"$log" 2>&1 || status=$?

stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -n 1; }
done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 || true)
field() { printf '%s\n' "$done_line" | sed -n "s/.* $1: \([^ ]*\).*/\1/p"; }
corpus_after=$(find "$corpus" -type f | wc -l | tr -d ' ')
corpus_bytes=$(find "$corpus" -type f -exec cat {} + | wc -c | tr -d ' ')
fuzz_seed=$(sed -n 's/^INFO: Seed: //p' "$log" | head -n 1)

echo "run-fuzz: $target, ${seconds} s, libFuzzer seed ${fuzz_seed:-?}"
echo "run-fuzz: executions $(stat number_of_executed_units) ($(stat average_exec_per_sec) per second)"
echo "run-fuzz: corpus ${seeds} seeds -> ${corpus_after} inputs, ${corpus_bytes} bytes" \
  "(libFuzzer's count: $(field corp), $(stat new_units_added) units added)"
echo "run-fuzz: coverage $(field cov) edges, $(field ft) features; peak RSS $(stat peak_rss_mb) MB"
if [ "$status" -ne 0 ]; then
  echo "run-fuzz: FINDING (libFuzzer exit status $status); the end of $log:" >&2
  tail -n 60 "$log" >&2
  ls "$fuzz_dir"/crash-* "$fuzz_dir"/leak-* "$fuzz_dir"/timeout-* "$fuzz_dir"/oom-* 2>/dev/null >&2 || true
  exit 1
fi
if [ -z "$done_line" ]; then
  echo "run-fuzz: libFuzzer ended without its closing line; see $log" >&2
  exit 1
fi
echo "run-fuzz: no finding"
