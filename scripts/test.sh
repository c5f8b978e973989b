#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the container natively under
# AddressSanitizer and UndefinedBehaviorSanitizer, a bounded fuzzing run, then the Windows build
# under wine on its own Xvfb display and Wine prefix, and the web page in headless Chromium.
# Exits non-zero when anything fails.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
bash "$root/scripts/setup.sh" --test || exit 1

passed=0
failed=0
status=0

# Adds up ctest's closing line ("NN% tests passed, F tests failed out of T").
count() {
  local log="$1" line t f
  line="$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)"
  if [ -z "$line" ]; then failed=$((failed + 1)); return; fi
  f="$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")"
  t="$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")"
  passed=$((passed + t - f))
  failed=$((failed + f))
}

step() { echo; echo "==== $*"; }

step "native build (clang, ASan + UBSan)"
native="$root/build/native"
if cmake -S "$root" -B "$native" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
     -DCMAKE_BUILD_TYPE=Debug -DHUSHPAD_SANITIZE=ON >/dev/null &&
   cmake --build "$native" -j"$jobs"; then
  step "native tests"
  (cd "$native" && ctest --output-on-failure -j"$jobs") 2>&1 | tee "$native/ctest.log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  count "$native/ctest.log"
  # Bounded fuzzing: the trailer reader for a minute, the tool's parsers for a few seconds;
  # scripts/fuzz.sh does the long runs.
  for fuzz in "fuzz_carrier:corpus:${HUSHPAD_FUZZ_SECONDS:-60}" \
              "fuzz_cli:corpus-cli:${HUSHPAD_FUZZ_CLI_SECONDS:-10}"; do
    target="${fuzz%%:*}"; rest="${fuzz#*:}"; seeds="${rest%%:*}"; seconds="${rest#*:}"
    [ -x "$native/tests/fuzz/$target" ] || continue
    step "fuzzing $target (bounded, $seconds s)"
    mkdir -p "$native/$target-corpus"
    if "$native/tests/fuzz/$target" -max_total_time="$seconds" -print_final_stats=0 \
         "$native/$target-corpus" "$root/tests/fuzz/$seeds" >"$native/$target.log" 2>&1; then
      passed=$((passed + 1)); tail -2 "$native/$target.log"
    else
      failed=$((failed + 1)); status=1; tail -40 "$native/$target.log"
    fi
  done
else
  echo "native build failed"; failed=$((failed + 1)); status=1
fi

step "Windows build (MinGW-w64 i686)"
win="$root/build/win32"
if bash "$root/scripts/build.sh"; then
  echo "Hushpad.exe: $(stat -c %s "$win/Hushpad.exe") bytes"
  step "tests under wine"
  . "$root/scripts/wineenv.sh"
  wineenv_start "$root/build/wine-test"
  trap wineenv_stop EXIT
  # One at a time: the programs under test share the display, the prefix and its temp folder.
  (cd "$win" && ctest --output-on-failure -j1) 2>&1 | tee "$win/ctest.log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  count "$win/ctest.log"
  # The web page in headless Chromium, while the Wine display and server are still up: its
  # tests also seal and open notes with the real Hushpad.exe under Wine (tests/web/webpeer).
  step "web page (headless Chromium)"
  if page="$(bash "$root/scripts/web.sh" | tail -1)" && [ -f "$page" ]; then
    (cd "$root/tests/web" && HUSHPAD_PAGE="$page" HUSHPAD_CLI="$native/hushpad-cli" \
       HUSHPAD_EXE="$win/Hushpad.exe" HUSHPAD_WEBPEER="$win/tests/web/webpeer.exe" \
       /usr/bin/python3 -m unittest -v test_page 2>&1) | tee "$root/build/web/tests.log"
    [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
    webran="$(sed -nE 's/^Ran ([0-9]+) tests?.*/\1/p' "$root/build/web/tests.log" | tail -1)"
    webbad="$(grep -cE '^(FAIL|ERROR): ' "$root/build/web/tests.log")"
    if [ -z "$webran" ]; then failed=$((failed + 1)); else
      passed=$((passed + webran - webbad)); failed=$((failed + webbad)); fi
  else
    echo "web page build failed"; failed=$((failed + 1)); status=1
  fi
  wineenv_stop
else
  echo "Windows build failed"; failed=$((failed + 1)); status=1
fi

echo
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] || status=1
exit $status
