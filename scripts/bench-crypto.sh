#!/usr/bin/env bash
# Builds and runs the crypto benchmarks. Natively (built like the shipped program: no PIE, the
# crypto at -O2), each of our two paths beside its OpenSSL counterpart, each figure a ratio of
# OpenSSL's in the same process: our AES-NI and SHA-extension code beside OpenSSL with every
# instruction, our table-driven code beside OpenSSL with AES-NI and SHA masked; plus sealing and
# unsealing a 12 MiB note on each. Then both paths of the 32-bit Windows build under wine.
# Natively it compiles with g++, the compiler family that builds the shipped program.
# HUSHPAD_BENCH_REPETITIONS (default 3) sets how many runs each native median is taken over.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
native="$root/build/bench"
win="$root/build/bench-win32"
# Also SSSE3 and AVX (first word), AVX2, BMI1 and BMI2 (second word): OpenSSL's plain x86-64 code.
scalar="~0x1200020200000000:~0x20000128"
repetitions="${HUSHPAD_BENCH_REPETITIONS:-3}"

echo "==== native build (g++, Release, no PIE)"
cmake -S "$root" -B "$native" -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_BUILD_TYPE=Release -DHUSHPAD_BENCH=ON -DCMAKE_C_FLAGS=-fno-pie \
  -DCMAKE_CXX_FLAGS=-fno-pie -DCMAKE_EXE_LINKER_FLAGS=-no-pie >/dev/null
cmake --build "$native" -j"$jobs" --target crypto_bench >/dev/null

bench() {
  "$native/tests/bench/crypto_bench" --benchmark_repetitions="$repetitions" \
    --benchmark_report_aggregates_only=true --benchmark_color=false "$@" 2>>"$native/crypto_bench.err"
}
: >"$native/crypto_bench.err"

echo
echo "==== native: our hardware path beside OpenSSL's (AES-NI, SHA extensions)"
env -u OPENSSL_ia32cap "$native/tests/bench/crypto_bench" --path=hardware --benchmark_repetitions="$repetitions" \
  --benchmark_report_aggregates_only=true --benchmark_color=false 2>>"$native/crypto_bench.err" |
  tee "$native/hardware.out" | sed -n '/^Our /,$p'

echo
echo "==== native: our portable path beside OpenSSL's software path (AES-NI and SHA masked)"
env -u OPENSSL_ia32cap "$native/tests/bench/crypto_bench" --path=portable --benchmark_repetitions="$repetitions" \
  --benchmark_report_aggregates_only=true --benchmark_color=false 2>>"$native/crypto_bench.err" |
  tee "$native/portable.out" | sed -n '/^Our /,$p'

# The mask took if OpenSSL's AES and SHA-256 ran slower with it than without.
echo
awk '
  $1 ~ /^(hardware|portable)$/ && $4 == "KiB" && $3 == "16" { openssl[$1 " " $2] = $6 }
  END {
    split("cbcencrypt cbcdecrypt sha256", names, " ")
    printf "OpenSSL masked over unmasked, 16 KiB:"
    for (i = 1; i <= 3; ++i) {
      r = openssl["portable " names[i]] / openssl["hardware " names[i]]
      printf " %s %.2f%s", names[i], r, (r < 0.8 ? "" : " (MASK DID NOT TAKE)")
    }
    printf "\n"
  }
' "$native/hardware.out" "$native/portable.out"

echo
echo "==== native: our portable path beside OpenSSL's plain x86-64 code (no SIMD), 16 KiB, for reference"
OPENSSL_ia32cap="$scalar" bench --path=portable --no-targets --benchmark_filter='/16384$' |
  sed -n '/^Our /,$p'

echo
echo "==== Windows build (MinGW-w64 i686, MinSizeRel as shipped)"
cmake -S "$root" -B "$win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=MinSizeRel -DHUSHPAD_BENCH=ON >/dev/null
cmake --build "$win" -j"$jobs" --target crypto_timing >/dev/null

echo
echo "==== i686 under wine: each path over its native OpenSSL baseline, and hardware over portable"
. "$root/scripts/wineenv.sh"
wineenv_start "$root/build/bench-wine"
trap wineenv_stop EXIT
wine "$win/tests/bench/crypto_timing.exe" | tr -d '\r' >"$win/crypto_timing.out"
wineenv_stop
trap - EXIT

# Joins the wine figures with the native ones on path, operation and size.
awk '
  FILENAME != last { ++file; last = FILENAME }
  file <= 2 {
    if ($1 ~ /^(hardware|portable)$/ && $2 ~ /^(cbcencrypt|cbcdecrypt|sha256)$/ && NF >= 7) {
      key = $1 " " $2 " " $3 " " $4; ours[key] = $5; theirs[key] = $6
    }
    next
  }
  $1 == "path" {
    printf "%-8s %-11s %8s %10s %14s %17s %12s\n", "path", "operation", "size", "i686 MB/s",
      "/ ours native", "/ OpenSSL native", "/ portable"
    next
  }
  $1 ~ /^(hardware|portable)$/ {
    key = $1 " " $2 " " $3 " " $4
    wine[key] = $5
    base = "portable " $2 " " $3 " " $4
    vsportable = ($1 == "hardware" && (base in wine)) ? sprintf("%12.2f", $5 / wine[base]) : ""
    if (key in ours)
      printf "%-8s %-11s %8s %10.1f %14.2f %17.2f %s\n", $1, $2, $3 " " $4, $5, $5 / ours[key],
        $5 / theirs[key], vsportable
    else
      printf "%-8s %-11s %8s %10.1f\n", $1, $2, $3 " " $4, $5
    next
  }
  { print }
' "$native/hardware.out" "$native/portable.out" "$win/crypto_timing.out"

echo
echo "Machine: $(lscpu | sed -n 's/^Model name: *//p' | head -1), $(nproc) CPUs"
