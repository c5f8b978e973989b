#!/usr/bin/env bash
# A long, reproducible fuzzing run: builds the libFuzzer targets with AddressSanitizer and
# UndefinedBehaviorSanitizer, seeds them with carriers made here by hushpad-cli (and the seeds
# kept in tests/fuzz), runs each target for the given time and prints its executions and
# findings. Exits 1 when anything was found.
#
#   bash scripts/fuzz.sh [SECONDS-PER-TARGET] [RANDOM-SEED]      (defaults: 300 and 1)
#
# The same seconds, random seed and sources give the same run. Findings are kept in
# build/fuzz/<target>/ as crash-*, leak-*, timeout-* or oom-* files; replay one with
#   build/native/tests/fuzz/<target> build/fuzz/<target>/crash-...
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-300}"
seed="${2:-1}"
native="$root/build/native"
work="$root/build/fuzz"

# clang, its sanitizer runtimes and GoogleTest come with the test toolchain.
bash "$root/scripts/setup.sh" --test || exit 1
cmake -S "$root" -B "$native" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DHUSHPAD_SANITIZE=ON >/dev/null || exit 1
cmake --build "$native" -j"$(nproc)" --target fuzz_carrier fuzz_cli hushpad-cli >/dev/null ||
  exit 1

# Carriers of every shape the tool makes: plain, read-only, with Chinese text and CR LF lines,
# a long one, one re-keyed, and the bare program stripped out again. Sealed under "fuzz", the
# passphrase fuzz_carrier tries.
seeds="$work/seeds"
rm -rf "$seeds"
mkdir -p "$seeds/carrier" "$seeds/cli"
cli="$native/hushpad-cli"
program="$seeds/Hushpad.exe"
{ printf 'MZ'; head -c 6000 /dev/zero | tr '\0' 'P'; } >"$program"
make() {  # name, text, extra options...
  local name="$1" text="$2"
  shift 2
  printf '%s' "$text" >"$seeds/text.txt"
  printf 'fuzz\nfuzz\n' | "$cli" write "$seeds/carrier/$name" -i "$seeds/text.txt" \
    --program "$program" --passphrase-fd 0 "$@" >/dev/null || exit 1
}
make plain.exe "Shopping: tea, rice"
make readonly.exe "look, do not touch" --readonly
make chinese.exe "$(printf '第一行\r\n第二行\n第三行\r')"
make long.exe "$(head -c 20000 /dev/zero | tr '\0' 'x')"
make rekeyed.exe "keys change"
printf 'fuzz\nnew\nnew\n' | "$cli" passwd "$seeds/carrier/rekeyed.exe" --passphrase-fd 0 || exit 1
"$cli" strip "$seeds/carrier/plain.exe" "$seeds/carrier/bare.exe" || exit 1
cp "$root"/tests/fuzz/corpus/* "$seeds/carrier/"
# The tool's parsers: command lines (words split at zero bytes), texts and passphrase lines.
cp "$seeds/text.txt" "$seeds/cli/long.txt"
printf '第一行\r\n第二行\n' >"$seeds/cli/chinese.txt"
printf 'fuzz\r\nnew\nnew\n' >"$seeds/cli/answers.txt"
printf 'passwd\0note.exe\0--passphrase-fd\0%s\0--codepage\0950' 3 >"$seeds/cli/passwd"
cp "$root"/tests/fuzz/corpus-cli/* "$seeds/cli/"

found=0
run() {  # target, seed folder
  local target="$1" seedfolder="$2" out="$work/$1"
  mkdir -p "$out/corpus"
  # Findings of earlier runs stay where they are; only this run's are counted.
  touch "$out/.started"
  "$native/tests/fuzz/$target" -seed="$seed" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$out/" "$out/corpus" "$seedfolder" >"$out/log" 2>&1
  local executions findings
  executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/log" | tail -1)"
  findings="$(find "$out" -maxdepth 1 -type f -newer "$out/.started" \( -name 'crash-*' -o \
    -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)"
  echo "$target: ${executions:-?} executions in ${seconds} s (seed $seed), $findings findings"
  if [ "$findings" -gt 0 ] || [ -z "$executions" ]; then
    found=1
    tail -30 "$out/log"
  fi
}
run fuzz_carrier "$seeds/carrier"
run fuzz_cli "$seeds/cli"
exit $found
