#!/usr/bin/env bash
# The Windows tool under wine and the native tool on the same carriers, in folders of every
# script: what one writes, passwds, strips or upgrades, the other reads back, so the format and
# the key are one whatever the platform and the ANSI code page (ctest runs this once per
# locale, and Wine takes its code page from LANG). The paths reach hushpad-cli.exe as a shell
# gives them to wine, which hands the program a UTF-16 command line.
# Usage: crosstool.sh HUSHPAD-CLI.EXE NATIVE-HUSHPAD-CLI HUSHPAD.EXE WORK-FOLDER
set -euo pipefail
exe="$1" native="$2" hushpad="$3" work="$4"
if [ ! -x "$native" ]; then
  echo "crosstool: no native hushpad-cli at $native (scripts/test.sh builds it first); skipped"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work"
windows() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }
fail() { echo "crosstool: $*" >&2; exit 1; }

for name in 資料 资料 한국어 café 筆記😀; do
  dir="$work/$name"
  mkdir -p "$dir"
  cp "$hushpad" "$dir/$name.exe"
  printf '第一行 %s\n한국어 café\n' "$name" >"$dir/筆記.txt"

  printf 'pw\npw\n' | wine "$exe" write "$(windows "$dir/n.exe")" \
    --program "$(windows "$dir/$name.exe")" -i "$(windows "$dir/筆記.txt")" --passphrase-fd 0 ||
    fail "$name: wine write failed"
  echo pw | "$native" read "$dir/n.exe" --passphrase-fd 0 >"$dir/back.txt" ||
    fail "$name: native read of the Windows carrier failed"
  cmp -s "$dir/back.txt" "$dir/筆記.txt" || fail "$name: native read gave other text"

  printf 'pw\nnew\nnew\n' | "$native" passwd "$dir/n.exe" --passphrase-fd 0 ||
    fail "$name: native passwd failed"
  echo new | wine "$exe" read "$(windows "$dir/n.exe")" -o "$(windows "$dir/輸出.txt")" \
    --passphrase-fd 0 || fail "$name: wine read of the native carrier failed"
  # The Windows tool gives the text back with CR LF.
  sed 's/$/\r/' "$dir/筆記.txt" | cmp -s - "$dir/輸出.txt" || fail "$name: wine read gave other text"

  wine "$exe" strip "$(windows "$dir/n.exe")" "$(windows "$dir/裸.exe")" || fail "$name: wine strip failed"
  cmp -s "$dir/裸.exe" "$hushpad" || fail "$name: wine strip gave other bytes"
  wine "$exe" upgrade "$(windows "$dir/n.exe")" --program "$(windows "$dir/裸.exe")" ||
    fail "$name: wine upgrade failed"
  echo new | "$native" read "$dir/n.exe" --passphrase-fd 0 >"$dir/again.txt" ||
    fail "$name: native read after the upgrade failed"
  cmp -s "$dir/again.txt" "$dir/筆記.txt" || fail "$name: native read after the upgrade gave other text"
done
echo "crosstool: every command in every folder, both ways"
