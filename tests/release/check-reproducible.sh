#!/usr/bin/env bash
# Anyone can check that the program inside a carrier is the one built from a commit: the same
# sources give the same Hushpad.exe byte for byte, whatever folder holds them and whatever
# folder they are built in. Builds the program twice, from SOURCE and from a copy of it at
# another path, each in a build folder of its own under WORK, and compares the files.
# Usage: check-reproducible.sh SOURCE WORK
set -euo pipefail
source="$(cd "$1" && pwd)"
work="$2"
rm -rf "$work"
mkdir -p "$work/copy/elsewhere/hushpad-source"
tar -C "$source" --exclude=./build --exclude=./.git -cf - . |
  tar -C "$work/copy/elsewhere/hushpad-source" -xf -

build() {  # SOURCE BUILD
  mkdir -p "$(dirname "$2")"
  cmake -S "$1" -B "$2" -DCMAKE_TOOLCHAIN_FILE="$1/cmake/mingw-i686-win32.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DHUSHPAD_PROGRAM_ONLY=ON >"$2.log" 2>&1 &&
  cmake --build "$2" -j"$(nproc)" --target Hushpad >>"$2.log" 2>&1 ||
  { echo "FAIL the build in $2 failed:"; tail -20 "$2.log"; exit 1; }
}
build "$source" "$work/first"
build "$work/copy/elsewhere/hushpad-source" "$work/copy/second/build"

a="$work/first/Hushpad.exe"
b="$work/copy/second/build/Hushpad.exe"
sha256sum "$a" "$b"
bad=0
if cmp "$a" "$b"; then
  echo "ok   the two builds are the same bytes"
else
  echo "FAIL the two builds differ"; bad=1
fi
# A path in the file would make it differ in another folder, even where these two agree.
for path in "$source" "$work" /usr/lib/gcc /usr/i686-w64-mingw32 /usr/share/mingw-w64; do
  if grep -qaF "$path" "$a"; then echo "FAIL Hushpad.exe holds the path $path"; bad=1; fi
done
[ "$bad" -eq 0 ] && echo "ok   no build path in Hushpad.exe"
exit $bad
