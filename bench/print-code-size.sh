#!/bin/sh
# Prints the board code size of console output, number conversion and formatted printing:
# uart_put_char, console_write, format_number, lp_Print, console_printf
# and the fatal path (lp_Print's fatal helper and lp_print_fatal_stop). Each function's size comes
# from llvm-nm; the sum per object is checked against its text sections from llvm-size. The
# printer's two constant strings are shown apart, as data.
# Usage: bench/print-code-size.sh [BUILD_DIR]   (default: build)
set -eu
build=${1:-build}
nm_tool=$(command -v llvm-nm-14 || command -v llvm-nm) || {
  echo "print-code-size: llvm-nm not found" >&2
  exit 1
}
size_tool=$(command -v llvm-size-14 || command -v llvm-size) || {
  echo "print-code-size: llvm-size not found" >&2
  exit 1
}

total=0
data=0
for name in console_uart console format_number lp_print lp_print_fatal_stop; do
  object="$build/loader/target/$name.cpp.o"
  [ -f "$object" ] || {
    echo "print-code-size: $object: missing (build the target loader_objects first)" >&2
    exit 1
  }
  functions=0
  # "ADDRESS SIZE TYPE NAME" for each defined symbol; t and T are functions in .text sections.
  listing=$("$nm_tool" -S --defined-only --demangle "$object" | awk '$3 == "t" || $3 == "T"')
  while read -r _address size _type symbol; do
    [ -n "$size" ] || continue
    bytes=$((0x$size))
    printf '%-40s %5d bytes  (%s)\n' "$symbol" "$bytes" "$(basename "$object")"
    functions=$((functions + bytes))
  done <<EOF
$listing
EOF
  text=$("$size_tool" -A "$object" | awk '$1 ~ /^\.text/ { sum += $2 } END { print sum + 0 }')
  if [ "$text" -ne "$functions" ]; then
    echo "print-code-size: $object: functions $functions bytes, text sections $text bytes" >&2
    exit 1
  fi
  total=$((total + text))
  data=$((data + $("$size_tool" -A "$object" | awk '$1 ~ /^\.rodata/ { sum += $2 } END { print sum + 0 }')))
done
echo "Console output, number conversion and formatted printing on the board: $total bytes of code"
echo "(and $data bytes of constant data: the fatal message and the end marker)"
