#!/usr/bin/env bash
# Installs what building and running Hushpad needs on Debian 12 or 13, and only what is missing;
# with --test also what the tests need (the native sanitizer build, GoogleTest, benchmarks, OpenSSL
# for the cross-check, the screenshot tools), and with --test or --web what the web page needs
# (scripts/web.sh). Runs as root or through sudo; safe to run again.
set -euo pipefail

# Cross-compiling the program, and Wine with Chinese fonts, the zh_TW locale and a virtual
# display to run it. fonts-wine holds Marlett, which draws the title bar's buttons.
# The shipped program is compiled by clang with LTO against the -win32 runtime and linked with
# lld, its archives made by llvm-ar and its import libraries by llvm-dlltool (package llvm).
packages=(
  cmake make
  g++-mingw-w64-i686-posix g++-mingw-w64-i686-win32 binutils-mingw-w64-i686
  clang lld llvm
  wine wine32:i386 xvfb fonts-wine
  fonts-arphic-uming fonts-wqy-zenhei locales
)
# Names without a version, which exist on both releases: libclang-rt-dev is the sanitizer
# runtime of the clang that package clang installs (14 on Debian 12, 19 on Debian 13).
if [ "${1:-}" = "--test" ]; then
  packages+=(
    g++ libclang-rt-dev
    googletest libgtest-dev libbenchmark-dev libssl-dev openssl
    x11-utils imagemagick
  )
fi

# The web page: emscripten for the container in WebAssembly, node and npm for the editor's
# bundle, Debian's chromium with its driver and selenium for the page's tests. A machine whose
# node and npm came from elsewhere (NodeSource's nodejs carries its own npm, which Debian's npm
# package would collide with) keeps them.
if [ "${1:-}" = "--test" ] || [ "${1:-}" = "--web" ]; then
  packages+=(emscripten chromium chromium-driver python3-selenium)
  command -v node >/dev/null 2>&1 || packages+=(nodejs)
  command -v npm >/dev/null 2>&1 || packages+=(npm)
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "setup: enabling 32-bit packages (i386) for wine32"
  $sudo dpkg --add-architecture i386
  need_update=1
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ] || [ -n "${need_update:-}" ]; then
  echo "setup: installing ${missing[*]} (a first run downloads a few hundred MB)"
  $sudo apt-get update -q
  if [ ${#missing[@]} -gt 0 ]; then
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
fi

# Wine takes its ANSI code page from the locale: 950 from zh_TW, which the program and the tests
# run under; the tests also run the program under 1252, 936 and 932 (en_US, zh_CN, ja_JP).
locales=(zh_TW)
if [ "${1:-}" = "--test" ]; then locales+=(en_US zh_CN ja_JP); fi
for l in "${locales[@]}"; do
  if ! locale -a 2>/dev/null | grep -qi "^$l\.utf-\?8\$"; then
    echo "setup: making the $l.UTF-8 locale"
    $sudo localedef -i "$l" -f UTF-8 "$l.UTF-8"
  fi
done
