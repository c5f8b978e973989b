#!/usr/bin/env bash
# Builds the web page, build/web/hushpad.html: the container compiled to WebAssembly by
# emscripten, the editor bundled from web/ (CodeMirror 6 from npm, as package-lock.json pins it,
# by esbuild), and the release's Hushpad.exe (scripts/build.sh makes it when missing), all inside
# one file that needs no server and no network. Prints the page's path last.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh" --web
out="$root/build/web"
mkdir -p "$out"

exe="$root/build/win32/Hushpad.exe"
if [ ! -f "$exe" ]; then
  bash "$root/scripts/build.sh" --target Hushpad
fi

# em++ runs its tools under node, and looks for their modules beside Debian's node; a node that
# came from elsewhere needs to be told where Debian keeps them.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

# The container: everything portable but the x86 hardware paths, the POSIX file seam (it runs
# over emscripten's in-memory file system as it is), and the page's own seam in container/wasm.
sources=()
for f in "$root"/container/*.cpp "$root"/container/posix/*.cpp "$root"/container/wasm/*.cpp; do
  case "$(basename "$f")" in
    aesni.cpp | shani.cpp | faults.cpp) continue ;;
  esac
  [ "$f" = "$root/container/posix/platform.cpp" ] && continue
  sources+=("$f")
done
exports="_malloc,_free"
for name in $(grep -o 'hushpad_[a-z]*(' "$root/container/wasm/pageseam.h" | tr -d '(' | sort -u); do
  exports="$exports,_$name"
done
em++ -std=c++17 -O3 -fexceptions -Wall -Wextra -I"$root/container" "${sources[@]}" \
  -o "$out/hushpad-core.js" \
  -sMODULARIZE=1 -sEXPORT_NAME=HushpadCore -sSINGLE_FILE=1 -sENVIRONMENT=web \
  -sALLOW_MEMORY_GROWTH=1 -sFILESYSTEM=1 -sEXIT_RUNTIME=0 \
  -sEXPORTED_FUNCTIONS="$exports" \
  -sEXPORTED_RUNTIME_METHODS=FS,HEAPU8,lengthBytesUTF8,stringToUTF8

# The editor's packages exactly as the lock file pins them; fetched again only when it changes.
web="$root/web"
if ! cmp -s "$web/package-lock.json" "$web/node_modules/.package-lock.stamp" 2>/dev/null; then
  (cd "$web" && npm ci --no-audit --no-fund)
  cp "$web/package-lock.json" "$web/node_modules/.package-lock.stamp"
fi
"$web/node_modules/.bin/esbuild" "$web/src/main.js" --bundle --format=iife --minify \
  --target=es2020 --legal-comments=none --outfile="$out/hushpad-app.js" --log-level=warning

version="$(sed -nE 's/^project\(Hushpad VERSION ([0-9.]+).*/\1/p' "$root/CMakeLists.txt")"
node "$web/assemble.mjs" "$web/hushpad.html" "$out/hushpad-core.js" "$out/hushpad-app.js" \
  "$exe" "$version" "$out/hushpad.html"
echo "hushpad.html: $(stat -c %s "$out/hushpad.html") bytes"
echo "$out/hushpad.html"
