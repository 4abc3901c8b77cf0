#!/bin/sh
# Whole-boot figures of the default boot image (the stand-in kernel padded to 12,105,328 bytes) on
# the emulated board: instructions in all and in the decoder (lzma_decode_kernel and every routine
# of the decoder core), and the loader's code size against the 5,364 bytes of code of the
# shipped image. Figures, not a test: it fails only when the boot does not hand off.
# Usage: bench/boot-bench.sh [BUILD_DIR]   (default: build; build the default preset first)
set -eu
build=${1:-build}
sim="$build/tools/rk50-sim/rk50-sim"
image="$build/vorn-boot.img"
loader_elf="$build/vorn-boot.loader.elf"
objects="$build/loader/target"
for f in "$sim" "$image" "$loader_elf" "$objects/lzma_decoder.cpp.o" "$objects/lzma_decode_kernel.cpp.o"; do
  [ -f "$f" ] || { echo "boot-bench: $f: missing (cmake --build --preset default first)" >&2; exit 1; }
done
nm_tool=$(command -v llvm-nm-14 || command -v llvm-nm) || { echo "boot-bench: llvm-nm not found" >&2; exit 1; }
size_tool=$(command -v llvm-size-14 || command -v llvm-size) || { echo "boot-bench: llvm-size not found" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The decoder's routines: the functions defined in its two objects, by their linked names.
for object in "$objects/lzma_decoder.cpp.o" "$objects/lzma_decode_kernel.cpp.o"; do
  "$nm_tool" --defined-only "$object" | awk '$2 == "t" || $2 == "T" { print $3 }'
done >"$work/decoder-functions"

start=$(date +%s.%N)
status=0
"$sim" "$image" --count-instructions --symbols "$loader_elf" --report "$work/report.json" \
  >"$work/console" || status=$?
end=$(date +%s.%N)
if [ "$status" -ne 0 ]; then
  echo "boot-bench: rk50-sim exited with status $status" >&2
  cat "$work/console" >&2
  exit 1
fi
echo "boot of $(basename "$image") with --count-instructions: $(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f", e - s }') s"

python3 - "$work/report.json" "$work/decoder-functions" <<'PY'
import json, shutil, subprocess, sys

report = json.load(open(sys.argv[1]))
decoder = set(open(sys.argv[2]).read().split())
if report["outcome"] != "handoff":
    sys.exit(f"boot-bench: the boot ended in {report['outcome']}, not the hand-off")
ins = report["instructions"]
total, ranges = ins["total"], ins["ranges"]

def demangle(names):
    tool = shutil.which("llvm-cxxfilt-14") or shutil.which("llvm-cxxfilt")
    if tool is None:
        return {name: name for name in names}
    out = subprocess.run([tool], input="\n".join(names), capture_output=True, text=True, check=True)
    return dict(zip(names, out.stdout.split("\n")))

names = demangle(sorted(ranges))
in_decoder = sum(count for name, count in ranges.items() if name in decoder)
named = sum(ranges.values())
print(f"outcome: {report['outcome']} at {report['pc']}")
print(f"instructions in all:        {total:>15,}")
print(f"instructions in the decoder:{in_decoder:>15,}  ({100 * in_decoder / total:.2f} %)")
print(f"instructions elsewhere:     {total - in_decoder:>15,}  (of which start-up, a routine without a size: {total - named:,})")
print("by routine:")
for name, count in sorted(ranges.items(), key=lambda item: -item[1]):
    mark = "  [decoder]" if name in decoder else ""
    print(f"  {count:>15,}  {names[name]}{mark}")
print(f"instructions per kernel byte in the decoder: {in_decoder / 12105328:.1f}")
PY

# Code: the objects' text sections (startup.S's entry section included) and, in the linked loader,
# from startup to the end of its last routine (what the shipped 5,364 bytes measure).
code=0
strings=0
for object in "$objects"/*.o; do
  code=$((code + $("$size_tool" -A "$object" | awk '$1 ~ /^\.(text|vorn\.entry)/ { s += $2 } END { print s + 0 }')))
  strings=$((strings + $("$size_tool" -A "$object" | awk '$1 ~ /^\.rodata/ { s += $2 } END { print s + 0 }')))
done
# The routines (FUNC symbols, "NUM: VALUE SIZE TYPE ...") of the linked loader: the end of the last.
readelf_tool=$(command -v llvm-readelf-14 || command -v llvm-readelf) || { echo "boot-bench: llvm-readelf not found" >&2; exit 1; }
linked_code_end=0
listing=$("$readelf_tool" -s "$loader_elf" | awk '$4 == "FUNC" { print $2, $3 }')
while read -r address size; do
  [ -n "$size" ] || continue
  routine_end=$((0x$address + size))
  [ "$routine_end" -le "$linked_code_end" ] || linked_code_end=$routine_end
done <<EOF
$listing
EOF
stream=$("$nm_tool" --defined-only "$loader_elf" | awk '$3 == "packed_stream" { print $1 }')
linked_code=$((linked_code_end - 0x82000000))
if [ "$linked_code" -le 5364 ]; then against="$((5364 - linked_code)) bytes less"; else against="$((linked_code - 5364)) bytes more"; fi
echo "loader code: $linked_code bytes in the image, from startup to the end of its last routine (shipped image: 5,364 bytes; $against)"
echo "             $code bytes in the objects' text sections, alignment between routines left out"
echo "loader strings: $strings bytes (shipped image: 284 bytes)"
echo "stream begins at image offset: $((0x$stream - 0x82000000)) bytes (shipped image: 5,660)"
