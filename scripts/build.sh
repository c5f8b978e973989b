#!/usr/bin/env bash
# Builds Hushpad.exe (and its tests) for 32-bit Windows into build/win32. The shipped program has
# a build of its own inside (build/win32/program, -win32 runtime, linked with lld), copied to
# build/win32/Hushpad.exe; its SHA-256 is printed last, to compare with anyone else's build of
# the same commit.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$root" -B "$root/build/win32" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
cmake --build "$root/build/win32" -j"$(nproc)" "$@"
exe="$root/build/win32/Hushpad.exe"
if [ -f "$exe" ]; then
  echo "Hushpad.exe: $(stat -c %s "$exe") bytes, SHA-256 $(sha256sum "$exe" | cut -d' ' -f1)"
fi
