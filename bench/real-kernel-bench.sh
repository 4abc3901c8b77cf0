#!/bin/sh
# The decoder on a real kernel: a little-endian MIPS Linux kernel from Debian's archive (the
# mipsel linux-image-*-4kc-malta package), cut to the shipped kernel size, packed by vorn-image
# pack with its defaults and booted on the emulated board; beside it the default image. Prints,
# for both: instructions per kernel byte in the decoder and in the whole boot, the decoder's loads
# and stores per kernel byte, the loader's code bytes, and the host build's rate against liblzma.
#
# The package is fetched once (dpkg --add-architecture mipsel, apt-get update, apt-get download:
# root and Debian's archive needed then) and its raw kernel kept in BUILD_DIR/bench/real-kernel/.
# A benchmark, not a test.
# Usage: bench/real-kernel-bench.sh [BUILD_DIR] [ROUNDS]   (build the default preset first)
set -eu
build=${1:-build}
rounds=${2:-5}
kernel_size=12105328
dir="$build/bench/real-kernel"
mkdir -p "$dir"
cmake --build "$build" --target rk50-sim vorn-image loader_objects boot_image board-profile lzma-bench

raw="$dir/vmlinux.bin"
if [ ! -s "$raw" ]; then
  if ! dpkg --print-foreign-architectures | grep -qx mipsel; then
    dpkg --add-architecture mipsel
    apt-get update -qq
  fi
  # The versioned package behind the meta-package.
  versioned_package() {
    apt-cache depends linux-image-4kc-malta:mipsel 2>/dev/null |
      sed -n 's/^ *Depends: \(linux-image-[0-9][^ :]*-4kc-malta\).*/\1/p' | head -n 1
  }
  package=$(versioned_package)
  if [ -z "$package" ]; then
    apt-get update -qq
    package=$(versioned_package)
  fi
  [ -n "$package" ] || { echo "real-kernel-bench: no linux-image-*-4kc-malta for mipsel" >&2; exit 1; }
  rm -rf "$dir/package"
  mkdir -p "$dir/package"
  (cd "$dir/package" && apt-get download "$package:mipsel" >/dev/null 2>&1) || {
    echo "real-kernel-bench: apt-get download $package:mipsel failed" >&2
    exit 1
  }
  dpkg-deb --fsys-tarfile "$dir"/package/*.deb | tar -x -C "$dir/package" --wildcards './boot/vmlinuz-*'
  # vmlinuz is a self-decompressing ELF; the raw kernel is the first XZ stream in it that decodes.
  python3 - "$dir"/package/boot/vmlinuz-* "$raw.tmp" <<'PY'
import lzma, sys
data = open(sys.argv[1], "rb").read()
at = data.find(b"\xfd7zXZ\x00")
while at >= 0:
    try:
        raw = lzma.LZMADecompressor(format=lzma.FORMAT_XZ).decompress(data[at:])
        open(sys.argv[2], "wb").write(raw)
        sys.exit(0)
    except lzma.LZMAError:
        at = data.find(b"\xfd7zXZ\x00", at + 1)
sys.exit("real-kernel-bench: no XZ payload in " + sys.argv[1])
PY
  mv "$raw.tmp" "$raw"
  basename "$dir"/package/*.deb >"$dir/package.txt"
  echo "$(cat "$dir/package.txt"): raw kernel of $(wc -c <"$raw" | tr -d ' ') bytes in $raw"
  rm -rf "$dir/package"
fi

# The kernel cut to the shipped size, packed and composed as the default image is.
head -c "$kernel_size" "$raw" >"$dir/kernel.bin"
"$build/tools/vorn-image/vorn-image" pack "$dir/kernel.bin" -o "$dir/kernel.lzma" >/dev/null
"$build/tools/vorn-image/vorn-image" compose --stream "$dir/kernel.lzma" -o "$dir/boot.img" \
  --loader-elf "$dir/loader.elf" >/dev/null

# Both boots at once; each takes a minute or two with a count for every instruction address.
"$build/bench/board-profile" "$dir/boot.img" "$dir/loader.elf" >"$dir/profile-real.txt" &
real_job=$!
"$build/bench/board-profile" "$build/vorn-boot.img" "$build/vorn-boot.loader.elf" >"$dir/profile-default.txt" &
default_job=$!
wait "$real_job"
wait "$default_job"

nm_tool=$(command -v llvm-nm-14 || command -v llvm-nm)
# The decoder's routines: those defined in its board objects.
for object in "$build"/loader/target/lzma_*.o; do
  "$nm_tool" --defined-only "$object" | awk '$2 == "t" || $2 == "T" { print $3 }'
done >"$dir/decoder-functions"

figures() {  # LABEL PROFILE STREAM
  packed=$(wc -c <"$3" | tr -d ' ')
  awk -v label="$1" -v size="$kernel_size" -v packed="$packed" '
    FILENAME == ARGV[1] { decoder[$1] = 1; next }
    /^total instructions / { total = $3; next }
    /^total in/ { next }
    /^code / { code = $2; next }
    $4 in decoder { di += $1; dl += $2; ds += $3 }
    END {
      printf "%s: %d bytes packed to %d (%.1f%%)\n", label, size, packed, 100 * packed / size
      printf "  decoder:    %6.1f instructions, %5.2f loads, %5.2f stores per kernel byte\n", di / size, dl / size, ds / size
      printf "  whole boot: %6.1f instructions per kernel byte\n", total / size
      printf "  loader code: %d bytes from startup to the end of its last routine\n", code
    }' "$dir/decoder-functions" "$2"
}

figures "real kernel ($(cat "$dir/package.txt" 2>/dev/null || echo "$raw") cut to $kernel_size bytes)" "$dir/profile-real.txt" "$dir/kernel.lzma"
figures "default image (stand-in kernel)" "$dir/profile-default.txt" "$build/vorn-boot.lzma"
echo "host build against liblzma, $rounds rounds each:"
"$build/bench/lzma-bench" --rounds "$rounds" "$dir/kernel.lzma" "$build/vorn-boot.lzma" | sed 's/^/  /'
