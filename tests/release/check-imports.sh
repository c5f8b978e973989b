#!/usr/bin/env bash
# Every carrier carries the program, so it must run on a bare Windows: fail on any DLL, imported
# at start or delay-loaded at first use, that is not part of the system. Lists which is which.
set -euo pipefail
exe="$1"
allowed='^(kernel32|user32|gdi32|comdlg32|comctl32|shell32|advapi32|msvcrt|ole32|oleaut32|shlwapi'
allowed+='|uxtheme|version|bcrypt|ntdll)\.dll$'
# "Import {" or "DelayImport {", then "  Name: X.dll".
table="$(llvm-readobj --coff-imports "$exe" | awk '
  /^(Import|DelayImport) \{/ { kind = $1 }
  /^  Name: / && kind { print kind, tolower($2); kind = "" }')"
grep -q '^Import ' <<<"$table" || { echo "no import table found in $exe"; exit 1; }
bad=0
while read -r kind dll; do
  [ "$kind" = DelayImport ] && how="delay-loaded" || how="at start"
  if [[ "$dll" =~ $allowed ]]; then
    echo "ok   $dll ($how)"
  else
    echo "FAIL $dll ($how) is not a system DLL"; bad=1
  fi
done <<<"$table"
exit $bad
