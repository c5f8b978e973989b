#!/usr/bin/env bash
# Builds the program benchmarks (-DHUSHPAD_BENCH=ON) into build/bench-win32 and runs them under
# Wine: the start, the open, New, Replace All and typing of Hushpad.exe against a bare RichEdit
# program, and Save stage by stage against its floor. Prints each figure as a ratio to its
# baseline (median of repetitions). docs/bench-program.md tells what each one measures.
# Usage: scripts/bench-program.sh [repetitions] [figure ...]   (default 7 for start, at most 5
# for the others; figures: start open chinese new replace typing save, all when none are named;
# typing-control only when named)
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-7}"
shift $(($# > 0 ? 1 : 0))
figures=("$@")
wants() { [ ${#figures[@]} -eq 0 ] || [[ " ${figures[*]} " == *" $1 "* ]]; }
build="$root/build/bench-win32"

cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=MinSizeRel -DHUSHPAD_BENCH=ON >/dev/null || exit 1
# Each program on its own, so a part of the program that does not build yet costs only the
# figures that need it.
built=()
for target in Hushpad uibench_baseline uibench_program uibench_save; do
  if cmake --build "$build" -j"$(nproc)" --target "$target" >"$build/$target.build.log" 2>&1; then
    built+=("$target")
  else
    echo "$target does not build; see $build/$target.build.log" >&2
  fi
done
has() { [[ " ${built[*]} " == *" $1 "* ]]; }
has Hushpad || exit 1

. "$root/scripts/wineenv.sh"
wineenv_start "$root/build/bench-wine"
trap wineenv_stop EXIT
export HUSHPAD_EXE="$build/Hushpad.exe" HUSHPAD_BUILD="$build" HUSHPAD_SOURCE="$root"

status=0
out="$build/figures.txt"
: >"$out"
program_figures=()
for figure in start open chinese new replace typing; do
  wants "$figure" && program_figures+=("$figure")
done
# Only when named: typing with the bar shown in both windows, what the two processes differ by.
[[ " ${figures[*]} " == *" typing-control "* ]] && program_figures+=(typing-control)
# Each benchmark writes to a file, not a pipe: a program it leaves running (a copy killed late,
# the carrier of a hand-back) inherits its output, and a pipe would stay open until that program
# ended, so the script would wait for it for ever.
bench() {
  local part="$build/part.txt"
  wine "$@" >"$part" </dev/null
  local code=$?
  cat "$part" | tee -a "$out"
  return $code
}
if has uibench_program && has uibench_baseline && [ ${#program_figures[@]} -gt 0 ]; then
  bench "$build/tests/uibench/uibench_program.exe" "$runs" "${program_figures[@]}" || status=1
fi
if has uibench_save && wants save; then
  save_runs=$((runs < 5 ? runs : 5))
  # The largest ASCII note stage by stage, then the Chinese note at each size.
  for note in "" "chinese 65536" "chinese 524288" "chinese 4194304"; do
    # shellcheck disable=SC2086
    bench "$build/tests/uibench/uibench_save.exe" "$save_runs" $note || status=1
  done
fi

echo
echo "figure                     Hushpad    baseline    ratio   target"
awk '$1 == "figure" && $4 == "over" { printf "%-24s %9s   %7.3f s %8s %6.1fx MISSED\n", $2,
                                        "over", $6, "over", $10; next }
     $1 == "figure" { printf "%-24s %7.3f s %8.3f s %7.2fx %6.1fx %s\n", $2, $4, $6, $8, $10,
                      ($8 <= $10 ? "met" : "MISSED") }' "$out"
exit $status
