#!/usr/bin/env bash
# Builds and runs the crypto benchmarks: natively, our AES-256-CBC and SHA-256 beside OpenSSL's
# software path (AES-NI and SHA-NI masked) with our speed as a ratio of OpenSSL's, plus sealing
# and unsealing a 12 MiB note; then the same three operations in the 32-bit Windows build under
# wine. Natively it compiles with g++, the compiler family that builds the shipped program.
# HUSHPAD_BENCH_REPETITIONS (default 3) sets how many runs each native median is taken over.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
native="$root/build/bench"
win="$root/build/bench-win32"
software="~0x200000000000000:~0x20000000"
# Also SSSE3 and AVX (first word), AVX2, BMI1 and BMI2 (second word): OpenSSL's plain x86-64 code.
scalar="~0x1200020000000000:~0x20000128"

echo "==== native build (g++, Release)"
cmake -S "$root" -B "$native" -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_BUILD_TYPE=Release -DHUSHPAD_BENCH=ON >/dev/null
cmake --build "$native" -j"$jobs" --target crypto_bench >/dev/null

echo
echo "==== native: ours beside OpenSSL's software path"
OPENSSL_ia32cap="$software" "$native/tests/bench/crypto_bench" \
  --benchmark_repetitions="${HUSHPAD_BENCH_REPETITIONS:-3}" --benchmark_report_aggregates_only=true \
  --benchmark_color=false 2>"$native/crypto_bench.err" | tee "$native/crypto_bench.out"

echo
echo "==== native: ours beside OpenSSL's plain x86-64 code (no SIMD), 16 KiB, for reference"
OPENSSL_ia32cap="$scalar" "$native/tests/bench/crypto_bench" --no-targets --benchmark_filter='/16384$' \
  --benchmark_repetitions="${HUSHPAD_BENCH_REPETITIONS:-3}" --benchmark_report_aggregates_only=true \
  --benchmark_color=false 2>>"$native/crypto_bench.err" | sed -n '/^Our throughput/,$p'

echo
echo "==== Windows build (MinGW-w64 i686, MinSizeRel as shipped)"
cmake -S "$root" -B "$win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=MinSizeRel -DHUSHPAD_BENCH=ON >/dev/null
cmake --build "$win" -j"$jobs" --target crypto_timing >/dev/null

echo
echo "==== i686 under wine"
. "$root/scripts/wineenv.sh"
wineenv_start "$root/build/bench-wine"
trap wineenv_stop EXIT
wine "$win/tests/bench/crypto_timing.exe" | tr -d '\r' >"$win/crypto_timing.out"
wineenv_stop
trap - EXIT

# Joins the wine figures with the native ones on operation and size.
awk '
  FNR == NR {
    if ($1 ~ /^(cbcencrypt|cbcdecrypt|sha256)$/ && NF >= 6) { ours[$1 " " $2 " " $3] = $4; theirs[$1 " " $2 " " $3] = $5 }
    next
  }
  FNR == 1 { printf "%-11s %8s %11s %16s %17s\n", "operation", "size", "i686 MB/s", "/ ours native", "/ OpenSSL native"; next }
  {
    key = $1 " " $2 " " $3
    if (key in ours) printf "%-11s %8s %11.1f %16.2f %17.2f\n", $1, $2 " " $3, $4, $4 / ours[key], $4 / theirs[key]
    else printf "%-11s %8s %11.1f\n", $1, $2 " " $3, $4
  }
' "$native/crypto_bench.out" "$win/crypto_timing.out"
