#!/usr/bin/env bash
# Installs what building and testing Hushpad needs on Debian 12, and only what is missing.
# Runs as root or through sudo; safe to run again.
set -euo pipefail

packages=(
  cmake make g++ clang libclang-rt-14-dev
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686
  wine wine32:i386 xvfb x11-utils imagemagick
  fonts-arphic-uming fonts-wqy-zenhei locales
  googletest libgtest-dev libbenchmark-dev libssl-dev
)

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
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
  echo "setup: installing ${missing[*]}"
  $sudo apt-get update -q
  if [ ${#missing[@]} -gt 0 ]; then
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
fi

# Wine takes its ANSI code page (950) from this locale.
if ! locale -a 2>/dev/null | grep -qi '^zh_TW\.utf-\?8$'; then
  $sudo localedef -i zh_TW -f UTF-8 zh_TW.UTF-8
fi
