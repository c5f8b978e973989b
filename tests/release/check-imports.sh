#!/usr/bin/env bash
# Every carrier carries the program, so it must run on a bare Windows: fail on any imported DLL
# that is not part of the system.
set -euo pipefail
exe="$1"
allowed='^(kernel32|user32|gdi32|comdlg32|comctl32|shell32|advapi32|msvcrt|ole32|oleaut32|shlwapi|uxtheme|version|bcrypt|ntdll)\.dll$'
dlls="$(i686-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)"
[ -n "$dlls" ] || { echo "no import table found in $exe"; exit 1; }
bad=0
for d in $dlls; do
  if [[ "$d" =~ $allowed ]]; then echo "ok   $d"; else echo "FAIL $d is not a system DLL"; bad=1; fi
done
exit $bad
