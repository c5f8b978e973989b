#!/usr/bin/env bash
# Regenerates container/codepagedata.cpp, the tables of Windows' code-page conversion that the
# native tool and the web page use for passphrases, from WideCharToMultiByte under Wine. The
# result is kept in the repository; the test codepagetables_test compares it with the system's
# conversion again under Wine on every run of the Windows tests.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$root/build/codepage-tables"
mkdir -p "$work"
i686-w64-mingw32-g++ -std=c++17 -O2 -static -o "$work/codepage-tables.exe" \
  "$root/scripts/codepage-tables.cpp"
. "$root/scripts/wineenv.sh"
WINEENV_TRANSIENT=1 HUSHPAD_KEEP_DISPLAY=1 DISPLAY="${DISPLAY:-:0}" wineenv_start "$work"
trap wineenv_stop EXIT
wine "$work/codepage-tables.exe" 'Z:\'"$(echo "$work/codepagedata.cpp" | tr / '\\')"
cp "$work/codepagedata.cpp" "$root/container/codepagedata.cpp"
echo "container/codepagedata.cpp: $(stat -c %s "$root/container/codepagedata.cpp") bytes"
