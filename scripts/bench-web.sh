#!/usr/bin/env bash
# The web page's benchmark (docs/bench-web.md): builds the page and a release hushpad-cli
# (build/bench-native), then measures the page in headless Chromium against the same editor on
# the same plain text and against hushpad-cli on the same carrier. Prints a Markdown table.
# Usage: scripts/bench-web.sh [repetitions]   (default 3)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
page="$(bash "$root/scripts/web.sh" | tail -1)"
build="$root/build/bench-native"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target hushpad-cli >/dev/null
cd "$root/tests/web"
HUSHPAD_PAGE="$page" HUSHPAD_EXE="$root/build/win32/Hushpad.exe" \
  /usr/bin/python3 bench.py "$build/hushpad-cli" "${1:-3}"
