#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the benchmarks need, skipping those
# already installed. Needs root (or sudo) only when something is missing.
# Usage: ./setup.sh
set -euo pipefail

packages=(
  cmake ninja-build pkg-config           # the build
  clang lld llvm libclang-rt-14-dev      # host and board compilers, linker, sanitizer and fuzzer runtimes, llvm-readelf
  liblzma-dev                            # vorn-image's compressor, the tests' reference decoder
  libunicorn-dev                         # the emulated board
  libgtest-dev googletest                # the tests
  nlohmann-json3-dev                     # rk50-sim's report
  xz-utils python3                       # the benchmarks
)

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "setup.sh: this is not a Debian system (no dpkg-query); install the equivalents of: ${packages[*]}" >&2
  exit 1
fi
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "setup.sh: missing packages ${missing[*]}: run this script as root" >&2
    exit 1
  fi
  as_root=(sudo)
fi
echo "setup.sh: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
