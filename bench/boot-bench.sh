#!/bin/sh
# Whole-boot figures of the default boot image on the emulated board: instructions in all and in
# the decoder, and the loader's code size against the 5,364 bytes of code of the shipped image.
# Usage: bench/boot-bench.sh [BUILD_DIR]   (default: build; build the default preset first)
set -eu
build=${1:-build}
sim="$build/tools/rk50-sim/rk50-sim"
image="$build/vorn-boot.img"
loader_elf="$build/vorn-boot.loader.elf"
for f in "$sim" "$image" "$loader_elf"; do
  [ -f "$f" ] || { echo "boot-bench: $f: missing (cmake --build --preset default first)" >&2; exit 1; }
done
size_tool=$(command -v llvm-size-14 || command -v llvm-size)
readelf=$(command -v llvm-readelf-14 || command -v llvm-readelf)

report=$(mktemp)
trap 'rm -f "$report"' EXIT
start=$(date +%s.%N)
"$sim" "$image" --count-instructions --symbols "$loader_elf" --report "$report" >/dev/null
end=$(date +%s.%N)
echo "boot of $(basename "$image"): $(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", e - s }') s on the emulated board"
python3 - "$report" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
ins = r.get("instructions", {})
total = ins.get("total", ins) if isinstance(ins, dict) else ins
print(f"outcome: {r['outcome']}")
print(f"instructions in all: {total:,}")
if isinstance(ins, dict):
    for name, count in sorted(ins.get("ranges", {}).items()):
        print(f"instructions in {name}: {count:,}")
PY

code=0
strings=0
for object in "$build"/loader/target/*.o; do
  code=$((code + $("$size_tool" -A "$object" | awk '$1 ~ /^\.(text|vorn\.entry)/ { s += $2 } END { print s + 0 }')))
  strings=$((strings + $("$size_tool" -A "$object" | awk '$1 ~ /^\.rodata/ { s += $2 } END { print s + 0 }')))
done
stream=$("$readelf" -s "$loader_elf" | awk '$NF == "packed_stream" { print $2 }')
echo "loader code: $code bytes (shipped image: 5,364 bytes)"
echo "loader strings: $strings bytes (shipped image: 284 bytes)"
echo "stream begins at image offset: $((0x$stream - 0x82000000)) bytes (shipped image: 5,660)"
