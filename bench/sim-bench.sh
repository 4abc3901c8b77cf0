#!/bin/sh
# Wall time of one boot image on the emulated board against Unicorn with no hook at all: rk50-sim
# with the linked loader's symbols, without them, with --count-instructions, and the bare runner
# (unicorn-bare-boot), each from the entry to the hand-off, in one run on one machine. Prints the
# four times and their ratios. The four boots of a round run side by side; a ratio is taken within
# each round and the median over the rounds is printed, since this machine's speed drifts more from
# one minute to the next than the costs measured here. Figures, not a test: it fails only when a
# boot does not hand off.
# Usage: bench/sim-bench.sh [BUILD_DIR [IMAGE LOADER_ELF]]
#   default: the default boot image (the stand-in kernel padded to 12,105,328 bytes)
#   ROUNDS=N (default 1): N rounds of the four boots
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

# boot NAME ROUND COMMAND...: one boot, its wall time in $work/NAME.ROUND.
boot() {
  name=$1
  round=$2
  shift 2
  start=$(now)
  status=0
  "$@" >"$work/$name.out" 2>"$work/$name.err" || status=$?
  end=$(now)
  if [ "$status" -ne 0 ]; then
    echo "sim-bench: $name: exit status $status" >&2
    cat "$work/$name.err" >&2
    return 1
  fi
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f\n", e - s }' >"$work/$name.$round"
}

# The four boots of a round run side by side, each on a core of its own, so that what slows this
# machine down for a while slows all four alike; the ratios are taken within each round.
round=0
while [ "$round" -lt "$rounds" ]; do
  boot bare "$round" "$bare" "$image" &
  bare_job=$!
  boot symbols "$round" "$sim" "$image" --symbols "$loader_elf" --report "$work/symbols.json" &
  symbols_job=$!
  boot plain "$round" "$sim" "$image" --report "$work/plain.json" &
  plain_job=$!
  boot counting "$round" "$sim" "$image" --symbols "$loader_elf" --count-instructions \
    --report "$work/counting.json" &
  counting_job=$!
  for job in "$bare_job" "$symbols_job" "$plain_job" "$counting_job"; do
    wait "$job" || exit 1
  done
  round=$((round + 1))
done

python3 - "$work" "$(basename "$image")" "$rounds" <<'PY'
import json, os, statistics, sys

work, image, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
names = ("bare", "symbols", "plain", "counting")
seconds = {name: [float(open(os.path.join(work, f"{name}.{r}")).read()) for r in range(rounds)] for name in names}
reports = {name: json.load(open(os.path.join(work, name + ".json"))) for name in ("symbols", "plain", "counting")}
for name, report in reports.items():
    if report["outcome"] != "handoff":
        sys.exit(f"sim-bench: {name}: the boot ended in {report['outcome']}, not the hand-off")
# The board finds the code it runs by itself: the runs differ in nothing but their names.
same = {k: v for k, v in reports["symbols"].items() if k != "instructions"} == \
       {k: v for k, v in reports["plain"].items() if k != "instructions"}

def ratio(name, against):
    """The median over the rounds of NAME's time against AGAINST's in the same round."""
    return statistics.median(a / b for a, b in zip(seconds[name], seconds[against]))

fastest = {name: min(times) for name, times in seconds.items()}
print(f"boot of {image} to the hand-off, {rounds} rounds of the four side by side"
      " (fastest time; median of the ratios within a round):")
print(f"  bare Unicorn, no hook:            {fastest['bare']:7.2f} s")
print(f"  rk50-sim --symbols:               {fastest['symbols']:7.2f} s  {ratio('symbols', 'bare'):.3f} x bare   (target 1.1)")
print(f"  rk50-sim without --symbols:       {fastest['plain']:7.2f} s  {ratio('plain', 'symbols'):.3f} x --symbols (target 1.2)")
print(f"  rk50-sim --count-instructions:    {fastest['counting']:7.2f} s  {ratio('counting', 'symbols'):.3f} x --symbols (target 1.25)")
print(f"  without --symbols against bare:              {ratio('plain', 'bare'):.3f} x")
print(f"  reports with and without --symbols: {'the same' if same else 'DIFFERENT'}")
print(f"  instructions to the hand-off: {reports['counting']['instructions']['total']:,}")
PY
