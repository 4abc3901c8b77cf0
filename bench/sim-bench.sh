#!/bin/sh
# Wall time of one boot image on the emulated board against Unicorn with no hook at all: rk50-sim
# with the linked loader's symbols, without them, with --count-instructions, and the bare runner
# (unicorn-bare-boot), each from the entry to the hand-off, in one run on one machine. Prints the
# four times and their ratios. Figures, not a test: it fails only when a boot does not hand off.
# Usage: bench/sim-bench.sh [BUILD_DIR [IMAGE LOADER_ELF]]
#   default: the default boot image (the stand-in kernel padded to 12,105,328 bytes)
#   ROUNDS=N (default 1): each boot N times, the fastest of each counts
set -eu
build=${1:-build}
image=${2:-$build/vorn-boot.img}
loader_elf=${3:-$build/vorn-boot.loader.elf}
rounds=${ROUNDS:-1}
cmake --build "$build" --target rk50-sim unicorn-bare-boot boot_image >/dev/null
sim="$build/tools/rk50-sim/rk50-sim"
bare="$build/bench/unicorn-bare-boot"
for f in "$image" "$loader_elf"; do
  [ -f "$f" ] || { echo "sim-bench: $f: missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }

# boot NAME COMMAND...: runs the boot ROUNDS times, keeps the fastest wall time in $work/NAME.
boot() {
  name=$1
  shift
  best=""
  round=0
  while [ "$round" -lt "$rounds" ]; do
    start=$(now)
    status=0
    "$@" >"$work/$name.out" 2>"$work/$name.err" || status=$?
    end=$(now)
    if [ "$status" -ne 0 ]; then
      echo "sim-bench: $name: exit status $status" >&2
      cat "$work/$name.err" >&2
      exit 1
    fi
    seconds=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", e - s }')
    if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$seconds; fi
    round=$((round + 1))
  done
  echo "$best" >"$work/$name"
}

boot bare "$bare" "$image"
boot symbols "$sim" "$image" --symbols "$loader_elf" --report "$work/symbols.json"
boot plain "$sim" "$image" --report "$work/plain.json"
boot counting "$sim" "$image" --symbols "$loader_elf" --count-instructions --report "$work/counting.json"

python3 - "$work" "$(basename "$image")" "$rounds" <<'PY'
import json, os, sys

work, image, rounds = sys.argv[1], sys.argv[2], sys.argv[3]
seconds = {name: float(open(os.path.join(work, name)).read()) for name in ("bare", "symbols", "plain", "counting")}
reports = {name: json.load(open(os.path.join(work, name + ".json"))) for name in ("symbols", "plain", "counting")}
for name, report in reports.items():
    if report["outcome"] != "handoff":
        sys.exit(f"sim-bench: {name}: the boot ended in {report['outcome']}, not the hand-off")
# The board finds the code it runs by itself: the runs differ in nothing but their names.
same = {k: v for k, v in reports["symbols"].items() if k != "instructions"} == \
       {k: v for k, v in reports["plain"].items() if k != "instructions"}
print(f"boot of {image} to the hand-off, fastest of {rounds}:")
print(f"  bare Unicorn, no hook:            {seconds['bare']:7.2f} s")
print(f"  rk50-sim --symbols:               {seconds['symbols']:7.2f} s  {seconds['symbols'] / seconds['bare']:.3f} x bare   (target 1.1)")
print(f"  rk50-sim without --symbols:       {seconds['plain']:7.2f} s  {seconds['plain'] / seconds['symbols']:.3f} x --symbols (target 1.2)")
print(f"  rk50-sim --count-instructions:    {seconds['counting']:7.2f} s  {seconds['counting'] / seconds['symbols']:.3f} x --symbols (target 1.25)")
print(f"  without --symbols against bare:              {seconds['plain'] / seconds['bare']:.3f} x")
print(f"  reports with and without --symbols: {'the same' if same else 'DIFFERENT'}")
print(f"  instructions to the hand-off: {reports['counting']['instructions']['total']:,}")
PY
