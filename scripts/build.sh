#!/usr/bin/env bash
# Builds Hushpad.exe (and its tests) for 32-bit Windows into build/win32.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$root" -B "$root/build/win32" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
cmake --build "$root/build/win32" -j"$(nproc)" "$@"
