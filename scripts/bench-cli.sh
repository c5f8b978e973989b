#!/usr/bin/env bash
# Times hushpad-cli read and write of large notes beside `openssl enc -aes-256-cbc` of the same
# bytes, and prints each as a ratio of OpenSSL's time: the tool's own work (line breaks, UTF-8
# checks, the carrier's save road) on top of the cipher. Natively, built like the shipped
# program (Release, no PIE); each figure the median of HUSHPAD_BENCH_REPETITIONS runs (default 5).
# The files live in HUSHPAD_BENCH_DIR (default build/bench-cli/data, on the disk): both sides write
# there, and only the tool forces its files to the disk (fsync) before it renames them into place,
# so a tmpfs there (/dev/shm) shows the ratios without the cost of the durable flush.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/bench-cli"
work="${HUSHPAD_BENCH_DIR:-$build/data}"
repetitions="${HUSHPAD_BENCH_REPETITIONS:-5}"

cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS=-fno-pie -DCMAKE_CXX_FLAGS=-fno-pie \
  -DCMAKE_EXE_LINKER_FLAGS=-no-pie >/dev/null
cmake --build "$build" -j6 --target hushpad-cli >/dev/null
tool="$build/hushpad-cli"
mkdir -p "$work"
# A stand-in program: the tool copies it in front of the note like the real one.
head -c 180000 /dev/urandom >"$work/program.exe"

# The texts: 4 MB of English-like lines, and 12 MB of Chinese lines (3 bytes a character).
awk -v out="$work/english.txt" 'BEGIN {
  srand(1); n = split("the quick brown fox jumps over a lazy dog while notes keep their secrets", w, " ")
  while (size < 4000000) {
    line = w[int(rand() * n) + 1]
    for (k = int(rand() * 12) + 2; k > 0; --k) line = line " " w[int(rand() * n) + 1]
    print line > out; size += length(line) + 1
  }
}'
# Chinese characters as their UTF-8 bytes (awk counts bytes here under LC_ALL=C).
LC_ALL=C awk -v out="$work/chinese.txt" 'BEGIN {
  srand(2); n = split("密 碼 測 試 筆 記 資 料 繁 體 中 文 的 字 與 行 列 之 間 有 許 多", c, " ")
  while (size < 12000000) {
    line = ""
    for (k = int(rand() * 50) + 10; k > 0; --k) line = line c[int(rand() * n) + 1]
    print line > out; size += length(line) + 1
  }
}'

# The median of the wall times of a command run $repetitions times, in seconds.
median() {
  local times=()
  for _ in $(seq "$repetitions"); do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}

key=$(printf 'pw\0' | sha256sum | cut -d' ' -f1)
iv=000102030405060708090a0b0c0d0e0f
printf '%-10s %10s %10s %12s %8s\n' text operation "tool s" "openssl s" ratio
for name in english chinese; do
  text="$work/$name.txt"
  carrier="$work/$name.exe"
  rm -f "$carrier"
  printf 'pw\npw\n' >"$work/answers"
  writes() {
    rm -f "$carrier"
    "$tool" write "$carrier" --program "$work/program.exe" -i "$text" --passphrase-fd 3 3<"$work/answers"
  }
  reads() { "$tool" read "$carrier" --passphrase-fd 3 -o "$work/out.txt" 3<"$work/answers"; }
  encrypts() { openssl enc -aes-256-cbc -K "$key" -iv "$iv" -in "$text" -out "$work/enc.bin"; }
  decrypts() { openssl enc -d -aes-256-cbc -K "$key" -iv "$iv" -in "$work/enc.bin" -out "$work/dec.txt"; }
  w=$(median writes)
  e=$(median encrypts)
  r=$(median reads)
  d=$(median decrypts)
  cmp -s "$work/out.txt" "$text" || { echo "bench-cli: $name did not read back" >&2; exit 1; }
  printf '%-10s %10s %10.3f %12.3f %8.2f\n' "$name" write "$w" "$e" "$(awk -v a="$w" -v b="$e" 'BEGIN { print a / b }')"
  printf '%-10s %10s %10.3f %12.3f %8.2f\n' "$name" read "$r" "$d" "$(awk -v a="$r" -v b="$d" 'BEGIN { print a / b }')"
done
echo
echo "Sizes: english $(stat -c %s "$work/english.txt") bytes, chinese $(stat -c %s "$work/chinese.txt") bytes"
echo "Machine: $(lscpu | sed -n 's/^Model name: *//p' | head -1), $(nproc) CPUs; $(openssl version)"
