#!/bin/sh
# Prints the board code size of the LZMA decoder: the text sections of its two target objects.
# Usage: bench/lzma-code-size.sh [BUILD_DIR]   (default: build)
set -eu
build=${1:-build}
size_tool=$(command -v llvm-size-14 || command -v llvm-size) || {
  echo "lzma-code-size: llvm-size not found" >&2
  exit 1
}
total=0
for object in "$build/loader/target/lzma_decoder.cpp.o" "$build/loader/target/lzma_decode_kernel.cpp.o"; do
  [ -f "$object" ] || {
    echo "lzma-code-size: $object: missing (build the target loader_objects first)" >&2
    exit 1
  }
  bytes=$("$size_tool" -A "$object" | awk '$1 ~ /^\.text/ { sum += $2 } END { print sum + 0 }')
  echo "$(basename "$object"): $bytes bytes of code"
  total=$((total + bytes))
done
echo "LZMA decoder on the board: $total bytes of code"
