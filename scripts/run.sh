#!/usr/bin/env bash
# Installs what running Hushpad needs (only what is missing), builds Hushpad.exe and starts it
# under wine on Linux: with a carrier given, that carrier (it asks for its passphrase), otherwise
# the bare program with an empty new note.
#   bash scripts/run.sh [CARRIER]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

target=""
if [ $# -gt 0 ]; then
  if [ ! -f "$1" ]; then
    echo "run: no such file: $1" >&2
    exit 2
  fi
  target="$(realpath "$1")"
fi

echo "run: checking what running Hushpad needs (installs only what is missing)"
bash "$root/scripts/setup.sh"
echo "run: building Hushpad.exe"
bash "$root/scripts/build.sh" --target Hushpad >/dev/null
exe="$root/build/win32/Hushpad.exe"
echo "run: Hushpad.exe: $(stat -c %s "$exe") bytes"
[ -n "$target" ] || target="$exe"

if [ -z "${DISPLAY:-}" ]; then
  cat >&2 <<'TEXT'
run: there is no display (DISPLAY is not set), so Hushpad runs on an invisible virtual display
     (Xvfb): NOTHING WILL BE VISIBLE, and this command waits until you press Ctrl+C.
     For a window you can see, run it from a desktop session's terminal, or over ssh -X, or
     with DISPLAY set to a running X server (for example DISPLAY=:0 bash scripts/run.sh).
TEXT
else
  export HUSHPAD_KEEP_DISPLAY=1
fi
. "$root/scripts/wineenv.sh"
# The server ends with the last program, so waiting for it waits for Hushpad's window.
export WINEENV_TRANSIENT=1
wineenv_start "$root/build/wine-run"
trap wineenv_stop EXIT
echo "run: starting $(basename "$target") under wine on display $DISPLAY"
status=0
wine "$target" || status=$?
# A carrier hands over to a temporary copy of the program and ends at once: the window is the
# copy's, and the copy has the carrier erase it when it closes.
wineserver -w || true
exit $status
