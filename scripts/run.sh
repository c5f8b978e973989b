#!/usr/bin/env bash
# Installs what is missing, builds Hushpad.exe and starts it (under wine on Linux).
# Arguments are passed to Hushpad.exe.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" --target Hushpad
exe="$root/build/win32/Hushpad.exe"
echo "Hushpad.exe: $(stat -c %s "$exe") bytes"
if [ -z "${DISPLAY:-}" ]; then
  echo "run: no DISPLAY; starting Hushpad on a virtual display (Xvfb)" >&2
else
  export HUSHPAD_KEEP_DISPLAY=1
fi
. "$root/scripts/wineenv.sh"
wineenv_start "$root/build/wine-run"
trap wineenv_stop EXIT
status=0
wine "$exe" "$@" || status=$?
exit $status
