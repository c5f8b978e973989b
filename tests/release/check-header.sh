#!/usr/bin/env bash
# The program's PE header keeps the protections Windows gives a program that asks for them:
# ASLR (dynamic base, with the relocations it needs) and DEP (NX compatible); and the 2 MB stack
# the program has always had; the 4 GB of address space a large-address-aware program gets on
# 64-bit Windows, which a long note's Undo history needs; and the PE CheckSum the build sets, by
# which hushpad-cli and File > Open tell a whole program (whether it matches the bytes is their
# tests' to check).
set -euo pipefail
exe="$1"
header="$(llvm-readobj --file-headers "$exe")"
bad=0
check() {
  if grep -qE "$2" <<<"$header"; then echo "ok   $1"; else echo "FAIL $1"; bad=1; fi
}
check "ASLR: dynamic base" 'IMAGE_DLL_CHARACTERISTICS_DYNAMIC_BASE'
check "DEP: NX compatible" 'IMAGE_DLL_CHARACTERISTICS_NX_COMPAT'
check "relocations kept for ASLR" 'BaseRelocationTableSize: 0x[0-9A-F]*[1-9A-F][0-9A-F]*$'
if grep -q 'IMAGE_FILE_RELOCS_STRIPPED' <<<"$header"; then
  echo "FAIL relocations stripped"; bad=1
fi
check "stack reserve 2 MB" 'SizeOfStackReserve: 2097152$'
check "large address aware" 'IMAGE_FILE_LARGE_ADDRESS_AWARE'
# llvm-readobj does not show the optional header's CheckSum: read from the file, 88 bytes behind
# the PE signature.
pe="$(od -An -tu4 -j60 -N4 "$exe" | tr -d ' ')"
sum="$(od -An -tu4 -j$((pe + 88)) -N4 "$exe" | tr -d ' ')"
if [ "$sum" != 0 ]; then echo "ok   PE checksum set"; else echo "FAIL PE checksum not set"; bad=1; fi
exit $bad
